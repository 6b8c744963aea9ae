// tabrivoctl estado against the test server.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "InstalacaoTeste.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/modADO.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// The fixture inherits definicoes, ligacao, basedados and pasta from BaseDadosTeste; inst gives
// each test a fresh installation folder with only the administrator login in its ini until a test
// writes connection settings.
class TabrivoctlEstado : public BaseDadosTeste {
 protected:
  void ExpectSemPasswordBD(const ResultadoProcesso& r) {
    // An empty password would be found by contains() in any output, so both checks below would
    // fail for no real reason; the assertion rules that case out first.
    ASSERT_FALSE(definicoes.Password().isEmpty());
    EXPECT_FALSE(r.saida.contains(definicoes.Password())) << Relatorio(r);
    EXPECT_FALSE(r.erros.contains(definicoes.Password())) << Relatorio(r);
  }

  InstalacaoTeste inst;
};

TEST_F(TabrivoctlEstado, ShowsSettingsServerCountsAndDocumentRoot) {
  // Three clients and two processes are inserted, so the output must read "Clientes: 3" and
  // "Processos: 2".
  for (const char* c : {"0001", "0002", "0003"})
    Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome) values (?, ?)"),
             {QString::fromLatin1(c), QStringLiteral("Cliente ") + c});
  for (const char* p : {"0001.001", "0001.002"})
    Executar(ligacao, QStringLiteral("insert into processos (codprocesso, codcliente) values (?, ?)"),
             {QString::fromLatin1(p), QStringLiteral("0001")});
  QSqlQuery v = Executar(ligacao, QStringLiteral("select version()"));
  ASSERT_TRUE(v.next());
  // The version is read from the same server, so the expected line matches whatever the test
  // server reports.
  const QString versao = v.value(0).toString();
  // Saves the fixture's connection into the installation's ini, so tabrivoctl reaches the test
  // database.
  inst.EscreverLigacao(definicoes);

  const ResultadoProcesso semRaiz = inst.CorrerAdmin({QStringLiteral("estado")});
  ASSERT_EQ(semRaiz.codigo, 0) << Relatorio(semRaiz);
  for (const QString& linha :
       {QStringLiteral("Servidor: ") + definicoes.Servidor(), QStringLiteral("Basedados: ") + basedados,
        QStringLiteral("Utilizador: ") + definicoes.Utilizador(), QStringLiteral("Password: (definida)"),
        QStringLiteral("Porta: ") + definicoes.Porta(), QStringLiteral("CaminhoCentral: ") + pasta->path(),
        QStringLiteral("Versão do servidor: ") + versao, QStringLiteral("Clientes: 3"),
        QStringLiteral("Processos: 2"), QStringLiteral("Raiz dos documentos existe: não"),
        // Where the settings come from.
        QStringLiteral("Ficheiro de definições: ") + inst.Ini(), QStringLiteral("  (na pasta da variável TABRIVO_PASTA)")})
    EXPECT_TRUE(semRaiz.saida.contains(linha + '\n')) << linha.toStdString() << "\n" << Relatorio(semRaiz);
  ExpectSemPasswordBD(semRaiz);

  // The root is found whatever the letter case of its folders.
  const QString raiz = pasta->filePath(QStringLiteral("Documentos/PENDENTES"));
  // The folder is created only after the first run, so the same settings must give "existe: não"
  // before and "sim" after.
  ASSERT_TRUE(QDir().mkpath(raiz));
  const ResultadoProcesso comRaiz = inst.CorrerAdmin({QStringLiteral("estado")});
  ASSERT_EQ(comRaiz.codigo, 0) << Relatorio(comRaiz);
  EXPECT_TRUE(comRaiz.saida.contains(QStringLiteral("Raiz dos documentos: ") + raiz + '\n'))
      << Relatorio(comRaiz);
  EXPECT_TRUE(comRaiz.saida.contains(QStringLiteral("Raiz dos documentos existe: sim\n")))
      << Relatorio(comRaiz);
  ExpectSemPasswordBD(comRaiz);
}

// Without its settings file, estado names the file it looked for instead of trying the
// built-in connection.
TEST_F(TabrivoctlEstado, MissingSettingsFileIsNamed) {
  // The fixture's constructor wrote the file, so removing it must succeed; otherwise the test
  // would not be checking a missing file.
  ASSERT_TRUE(QFile::remove(inst.Ini()));
  // Without the file the administrator's built-in password is the one.
  const ResultadoProcesso r = inst.Correr({QStringLiteral("estado")},
                                          {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + Predefinicoes::AdminPassword()});
  // The exit code is 1, not 2: the command line is valid and the failure happens at run time.
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(QStringLiteral("O ficheiro de definições ") + inst.Ini() + QStringLiteral(" não existe")))
      << Relatorio(r);
  EXPECT_FALSE(r.saida.contains(QLatin1String("Servidor:"))) << Relatorio(r);
}

TEST_F(TabrivoctlEstado, UnreachableServerGivesTheDriverText) {
  definicoes.setPorta(QStringLiteral("1"));  // nothing listens there
  inst.EscreverLigacao(definicoes);
  QString esperado;
  // Opens the same connection in the test process to capture the driver's own error text, which
  // estado must pass through unchanged.
  try {
    AbrirLigacao(definicoes);
  } catch (const ErroTabrivo& e) {
    esperado = e.Descricao();
  }
  // If the connection had somehow opened, esperado would stay empty and contains() would pass on
  // any output, so the test stops here.
  ASSERT_FALSE(esperado.isEmpty());

  const ResultadoProcesso r = inst.CorrerAdmin({QStringLiteral("estado")});
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(esperado)) << esperado.toStdString() << "\n" << Relatorio(r);
  // The settings are printed even though the connection fails, so the port still appears on
  // stdout.
  EXPECT_TRUE(r.saida.contains(QLatin1String("Porta: 1\n"))) << Relatorio(r);
  ExpectSemPasswordBD(r);
}

}  // namespace
