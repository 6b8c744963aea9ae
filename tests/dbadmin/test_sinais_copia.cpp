// tabrivoctl ended by a signal in the middle of a dump: no password file stays behind,
// the dump never appears under a dump's name, and the client does not outlive it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "cli/InstalacaoTeste.h"
#include "dbadmin/AmbienteCopia.h"
#include "dbadmin/ProcessosFilhos.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

class SinaisCopia : public AmbienteCopia {
 protected:
  void SetUp() override {
    AmbienteCopia::SetUp();
    if (HasFatalFailure()) return;
    inst.EscreverLigacao(definicoes);
    ASSERT_TRUE(temporaria.isValid() && destino.isValid());
  }

  // tabrivoctl with its own temporary folder, with the default action for every signal
  // whatever this test program was started with.
  void Iniciar(QProcess& processo, const QStringList& argumentos) {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("TABRIVO_PASTA"), inst.Pasta());
    ambiente.insert(QStringLiteral("TABRIVO_ADMIN_PASSWORD"), kPasswordAdministrador);
    ambiente.insert(QStringLiteral("TMPDIR"), temporaria.path());
    processo.setProcessEnvironment(ambiente);
    processo.setChildProcessModifier([] {
      for (const int s : {SIGTERM, SIGHUP, SIGINT}) ::signal(s, SIG_DFL);
    });
    processo.start(QStringLiteral(TABRIVOCTL), argumentos);
    ASSERT_TRUE(processo.waitForStarted(-1));
  }

  static bool EsperarFim(qint64 pid) {
    for (int i = 0; i < 1000 && ProcessoVivo(pid); ++i) QThread::msleep(10);
    return !ProcessoVivo(pid);
  }

  InstalacaoTeste inst;
  QTemporaryDir temporaria;
  QTemporaryDir destino;
};

TEST_F(SinaisCopia, SignalsLeaveNoPasswordFileNoOrphanAndNoFinishedDump) {
  const QString bd = CriarOutraBaseDados(QStringLiteral("_s"), 1000);
  Ligacao trinco = AbrirLigacao(DefinicoesServidor(bd));
  Executar(trinco, QStringLiteral("lock tables so_aqui write"));

  for (const int sinal : {SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(sinal);
    QProcess tabrivoctl;
    Iniciar(tabrivoctl, {QStringLiteral("copiar"), QStringLiteral("--pasta"), destino.path(), bd});
    const std::optional<ProcessoFilho> dump =
        EsperarFilhoDe(tabrivoctl.processId(), {QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    ASSERT_TRUE(dump) << "the dump never started: " << tabrivoctl.readAllStandardError().toStdString();
    ASSERT_GE(dump->argumentos.size(), 2);
    const QString opcoes = dump->argumentos.at(1).section(QLatin1Char('='), 1);
    EXPECT_EQ(QFileInfo(opcoes).absolutePath(), temporaria.path());
    EXPECT_TRUE(QFileInfo(opcoes).fileName().startsWith(
        QStringLiteral("tabrivo-cliente-%1-").arg(tabrivoctl.processId())));
    ASSERT_TRUE(QFile::exists(opcoes));
    ASSERT_EQ(Ficheiros(destino.path()).size(), 1);
    EXPECT_TRUE(Ficheiros(destino.path()).constFirst().contains(QLatin1String(".sql.parcial-")));

    ASSERT_EQ(::kill(static_cast<pid_t>(tabrivoctl.processId()), sinal), 0);
    ASSERT_TRUE(tabrivoctl.waitForFinished(30000));
    EXPECT_EQ(tabrivoctl.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(EsperarFim(dump->pid)) << "the dump outlived tabrivoctl";

    if (sinal == SIGKILL) {
      // Nothing can clean up after SIGKILL: the next start does.
      EXPECT_TRUE(QFile::exists(opcoes));
      const QString vivo =
          temporaria.filePath(QStringLiteral("tabrivo-cliente-%1-abcdef.cnf").arg(::getpid()));
      QFile f(vivo);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.close();
      QProcess outra;
      Iniciar(outra, {QStringLiteral("--version")});
      ASSERT_TRUE(outra.waitForFinished(30000));
      EXPECT_FALSE(QFile::exists(opcoes));
      EXPECT_TRUE(QFile::exists(vivo)) << "the file of a running program was removed";
      QFile::remove(vivo);
      // The unfinished dump keeps its temporary name.
      EXPECT_EQ(Ficheiros(destino.path()).size(), 1);
      for (const QString& f : Ficheiros(destino.path())) QFile::remove(destino.filePath(f));
    } else {
      EXPECT_FALSE(QFile::exists(opcoes));
      EXPECT_EQ(Ficheiros(destino.path()), QStringList());
    }
    EXPECT_EQ(Ficheiros(temporaria.path()), QStringList());
  }

  // Even with the table free again, no dump completes into the folder.
  Executar(trinco, QStringLiteral("unlock tables"));
  QThread::msleep(500);
  EXPECT_EQ(Ficheiros(destino.path()), QStringList());
}

}  // namespace
