// The console program itself: it answers --version without a display of its own, and
// otherwise waits at the administrator login.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {
namespace {

QString Consola() { return QStringLiteral(TABRIVO_CONSOLA); }

TEST(ShellPrograma, Versao) {
  const ResultadoProcesso r = CorrerProcesso(Consola(), {"--version"}, {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
  EXPECT_TRUE(r.saida.startsWith("tabrivo ")) << r.saida.toStdString();
}

TEST(ShellPrograma, ArrancaEEsperaPeloLogin) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  QProcess p;
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert("QT_QPA_PLATFORM", "offscreen");
  amb.insert("TABRIVO_PASTA", pasta.path());
  p.setProcessEnvironment(amb);
  p.start(Consola(), {"teste"});
  ASSERT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
  EXPECT_FALSE(p.waitForFinished(1500)) << p.readAllStandardError().toStdString();
  EXPECT_EQ(p.state(), QProcess::Running);
  // Nothing is read into the settings or written before the login.
  EXPECT_TRUE(QDir(pasta.path()).isEmpty());
  p.kill();
  p.waitForFinished();
}

// Settings that cannot be read stop the console before the login, with an error that names
// the file (on standard error as well as in a message box, which is left waiting here).
TEST(ShellPrograma, DefinicoesIlegiveisParamOArranque) {
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString ini = pasta.filePath(QStringLiteral("tabrivo.ini"));
  ASSERT_TRUE(QDir().mkdir(ini));
  QProcess p;
  QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
  amb.insert("QT_QPA_PLATFORM", "offscreen");
  amb.insert("TABRIVO_PASTA", pasta.path());
  p.setProcessEnvironment(amb);
  p.start(Consola());
  ASSERT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
  QString erros;
  for (int i = 0; i < 100 && !erros.contains(ini) && p.state() == QProcess::Running; ++i) {
    p.waitForReadyRead(100);
    erros += QString::fromUtf8(p.readAllStandardError());
  }
  EXPECT_TRUE(erros.contains(QStringLiteral("O ficheiro de definições ") + ini)) << erros.toStdString();
  EXPECT_TRUE(QFileInfo(ini).isDir());
  p.kill();
  p.waitForFinished();
}

}  // namespace
}  // namespace tabrivo::teste
