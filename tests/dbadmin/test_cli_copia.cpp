// tabrivoctl copiar and repor against the test server.
#include <gtest/gtest.h>

#include "cli/InstalacaoTeste.h"
#include "dbadmin/AmbienteCopia.h"
#include "dbadmin/ComandosCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modIni.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// Fixture that adds to AmbienteCopia an InstalacaoTeste holding the connection settings, so each
// test runs the command-line tool as a separate process against the test server.
class TabrivoctlCopia : public AmbienteCopia {
 protected:
  void SetUp() override {
    AmbienteCopia::SetUp();
    // A fatal failure in the base SetUp leaves the environment unusable, so nothing is written for
    // the tool to read.
    if (HasFatalFailure()) return;
    inst.EscreverLigacao(definicoes);
  }

  // Runs the tool through CorrerAdmin and owns the ini file that the tool reads.
  InstalacaoTeste inst;
};

TEST_F(TabrivoctlCopia, CopiarWritesOneLinePerDatabaseAndFailsWhenOneFailed) {
  // A database that does not exist, used as the failing one of the two in a single run.
  const QString falta = basedados + QStringLiteral("_nao_existe");
  QString erroEsperado;
  // The expected error text comes from calling CopiarBaseDados directly, so the tool's line for a
  // failed database must carry exactly the library's description after "Erro:".
  try {
    CopiarBaseDados(definicoes, falta, pasta->path());
  } catch (const ErroTabrivo& e) {
    erroEsperado = e.Descricao();
  }
  ASSERT_FALSE(erroEsperado.isEmpty());

  // Arguments are taken in order: basedados first, then falta. Exit code 1 means at least one of
  // them failed.
  const ResultadoProcesso r = inst.CorrerAdmin(
      {QStringLiteral("copiar"), QStringLiteral("--pasta"), pasta->path(), basedados, falta});
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  // The expected standard output has one line per database in argument order, then a summary
  // counting 1 copied of 2.
  EXPECT_EQ(r.saida,
            QStringLiteral("Base dados: %1 Ok.\nBase dados: %2 Erro:%3\n"
                           "Ocorreram erros na cópia de segurança. Só foram copiadas 1 de um total de 2.\n")
                .arg(basedados, falta, erroEsperado))
      << Relatorio(r);
  // Progress goes to the error stream and is numbered k of n.
  EXPECT_TRUE(r.erros.contains(QStringLiteral("A copiar a base de dados %1 (1 de 2)").arg(basedados)))
      << Relatorio(r);
  // The password must never reach the error stream.
  EXPECT_FALSE(r.erros.contains(definicoes.Password())) << Relatorio(r);
  // Only the database that succeeded leaves a dump, and its name starts with the database name and
  // an underscore.
  ASSERT_EQ(Ficheiros(pasta->path()).size(), 1);
  EXPECT_TRUE(Ficheiros(pasta->path()).constFirst().startsWith(basedados + QLatin1Char('_')));

  // Without --pasta: the backup window's default folder.
  const QString omissao = pasta->filePath(QStringLiteral("omissão"));
  ASSERT_TRUE(QDir().mkpath(omissao));
  // With no --pasta, the tool takes its folder from COPIAS/Caminho in the installation's ini file.
  EscreverIni(inst.Ini(), QStringLiteral("COPIAS"), QStringLiteral("Caminho"), omissao);
  const ResultadoProcesso semPasta = inst.CorrerAdmin({QStringLiteral("copiar"), basedados});
  // When every database succeeds the exit code is 0.
  EXPECT_EQ(semPasta.codigo, 0) << Relatorio(semPasta);
  EXPECT_TRUE(semPasta.saida.endsWith(QStringLiteral("Cópia de segurança bem sucedida\n")))
      << Relatorio(semPasta);
  EXPECT_EQ(Ficheiros(omissao).size(), 1);
}

TEST_F(TabrivoctlCopia, ReporCreatesTheDatabaseOnceAndRefusesAnExistingOne) {
  const QString ficheiro = ExportarBaseDados(definicoes, basedados, pasta->path());
  const QString nova = OutraBaseDados(QStringLiteral("_cli"));
  const QStringList argumentos{QStringLiteral("repor"), QStringLiteral("--bd"), nova,
                               QStringLiteral("--ficheiro"), ficheiro};

  const ResultadoProcesso r = inst.CorrerAdmin(argumentos);
  EXPECT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_EQ(r.saida, "Restauro bem sucedido\n");
  EXPECT_EQ(Conteudo(nova), Conteudo(basedados));

  const ResultadoProcesso outraVez = inst.CorrerAdmin(argumentos);
  EXPECT_EQ(outraVez.codigo, 1) << Relatorio(outraVez);
  EXPECT_TRUE(outraVez.erros.startsWith(QStringLiteral("Erro na criação da base de dados:")))
      << Relatorio(outraVez);

  for (const QStringList& errados :
       {QStringList{QStringLiteral("repor"), QStringLiteral("--bd"), nova},
        QStringList{QStringLiteral("repor"), QStringLiteral("--ficheiro"), ficheiro},
        QStringList{QStringLiteral("copiar"), QStringLiteral("--pasta"), pasta->path()}}) {
    const ResultadoProcesso uso = inst.CorrerAdmin(errados);
    EXPECT_EQ(uso.codigo, 2) << Relatorio(uso);
  }
}

}  // namespace
