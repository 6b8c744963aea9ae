// tabrivoctl importar-primavera against the fixture source, through the real ODBC driver.
#include "cli/InstalacaoTeste.h"
#include "maintenance/verificar_apoio.h"
#include "primavera_apoio.h"

namespace tabrivo::teste {
namespace {

// Each test runs the command-line tool against a fresh installation and against the source
// database that the base fixture sets up.
class PrimaveraCli : public PrimaveraTeste {
 protected:
  void SetUp() override {
    PrimaveraTeste::SetUp();
    if (HasFatalFailure()) return;
    // The product connection goes into the installation, and the source's driver and port go into
    // the PRIMAVERA section of its INI file, because no argument below names them.
    inst.EscreverLigacao(definicoes);
    // The driver and port of the source come from the settings.
    EscreverIni(inst.Ini(), QStringLiteral("PRIMAVERA"), QStringLiteral("Driver"), kDriverMariaDbOdbc);
    EscreverIni(inst.Ini(), QStringLiteral("PRIMAVERA"), QStringLiteral("Porta"), origem.porta);
    // The source password is given in a file ending with a newline, not on the command line.
    ficheiroPassword = inst.Ficheiro(QStringLiteral("pri.txt"), origem.password.toUtf8() + "\n");
  }

  // Every run names the same server, source database, user and password file; extra adds the steps
  // and options.
  ResultadoProcesso Importar(const QStringList& extra) {
    return inst.CorrerAdmin(QStringList{"importar-primavera", "--servidor", origem.servidor, "--bd", fonte,
                                        "--utilizador-primavera", origem.utilizador, "--password-primavera-ficheiro",
                                        ficheiroPassword} +
                            extra);
  }

  InstalacaoTeste inst;
  QString ficheiroPassword;
};

TEST_F(PrimaveraCli, ListsTheDocumentTypes) {
  // Each type and series is printed as TIPO:SERIE, a tab, then its description, with documents
  // first and settlements after them.
  const ResultadoProcesso r = Importar({"--listar-documentos"});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_EQ(r.saida,
            "Documentos a importar:\nFA:2024\tFA ( Fatura) :2024\nNC:2024\tNC ( Nota de Crédito) :2024\n"
            "TX:2024\tTX ( Taxa) :2024\nVD:2024\tVD ( Venda a Dinheiro) :2024\n"
            "Documentos de liquidação a importar:\nRE:2024\tRE ( Recibo) :2024\n");
}

TEST_F(PrimaveraCli, SimulatesThenImportsEverything) {
  // --campo-clientes names the product column that receives each client's code from the source.
  const QStringList tudo = {"--clientes", "--campo-clientes", "campo2", "--todos-documentos", "--todas-liquidacoes",
                            "--pendentes"};
  // --simular reports what would be written without writing it: the counts appear and clientes
  // stays empty.
  const ResultadoProcesso simulado = Importar(tudo + QStringList{"--simular"});
  ASSERT_EQ(simulado.codigo, 0) << Relatorio(simulado);
  EXPECT_TRUE(simulado.saida.contains(QLatin1String("Clientes: 4 novos, 0 actualizados."))) << Relatorio(simulado);
  EXPECT_TRUE(simulado.saida.contains(QLatin1String("Documentos FA 2024 (tipo \"F\"): 2 novos")));
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"0"});

  const ResultadoProcesso r = Importar(tudo + QStringList{"--sim"});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  // The final message is read from the error stream, not from standard output.
  EXPECT_TRUE(r.erros.contains(QLatin1String("Processamento Terminado"))) << Relatorio(r);
  // Seven documents whose pending amounts add up to 60.00, read at high precision.
  EXPECT_EQ(Linhas(QStringLiteral("select count(*), sum(pendente) from documentos")), QStringList{"7|60.00"});
  EXPECT_EQ(Linhas(QStringLiteral("select campo2 from clientes order by codcliente limit 1")),
            QStringList{"PRI_9012"});
}

// Killed anywhere (among the clients, the documents, the settlements, the pending amounts),
// then run again: the rows of one uninterrupted run, none doubled.
TEST_F(PrimaveraCli, AKilledRunEndsLikeAnUninterruptedOneWhenRunAgain) {
  const QStringList tudo = {"--clientes", "--campo-clientes", "campo1", "--todos-documentos", "--todas-liquidacoes",
                            "--pendentes", "--sim"};
  const QString estado = QStringLiteral(
      "select (select count(*) from clientes), (select count(distinct campo1) from clientes), "
      "(select count(*) from documentos), (select count(distinct tipodoc, serie, numero) from documentos), "
      "(select count(*) from documentoslinhas), (select sum(pendente) from documentos)");
  // The import touches no folder: an empty document tree for the health check.
  const QString raiz = pasta->filePath(QStringLiteral("documentos/pendentes"));
  ASSERT_TRUE(QDir().mkpath(raiz));
  // The findings before any run are the baseline, and after each rerun no new finding may appear.
  const QStringList achados = AchadosVerificacao(ligacao, raiz);
  // Each value is the progress step at which TABRIVO_TESTE_MATAR_NO_PROGRESSO kills the run.
  for (int matarNo : {2, 6, 10, 12}) {
    SCOPED_TRACE(matarNo);
    // Each round starts from empty product tables, so the counts after the rerun do not depend on
    // earlier rounds.
    for (const char* t : {"clientes", "documentos", "documentoslinhas"})
      Executar(ligacao, QStringLiteral("delete from ") + QString::fromLatin1(t));
    // Correr is used with an explicit environment because the kill variable has to be passed along
    // with the admin password.
    const ResultadoProcesso morto =
        inst.Correr(QStringList{"importar-primavera", "--servidor", origem.servidor, "--bd", fonte,
                                "--utilizador-primavera", origem.utilizador, "--password-primavera-ficheiro",
                                ficheiroPassword} +
                        tudo,
                    {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + kPasswordAdministrador,
                     QStringLiteral("TABRIVO_TESTE_MATAR_NO_PROGRESSO=%1").arg(matarNo)});
    EXPECT_EQ(morto.codigo, -1) << Relatorio(morto);  // killed, not ended
    // The same steps run again, this time without the kill.
    const ResultadoProcesso r = Importar(tudo);
    ASSERT_EQ(r.codigo, 0) << Relatorio(r);
    // Four clients with four distinct codes, seven documents with seven distinct type, series and
    // number, ten lines and 60.00 pending: no row is doubled.
    EXPECT_EQ(Linhas(estado), QStringList{"4|4|7|7|10|60.00"});
    EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz)), "");
  }
}

TEST_F(PrimaveraCli, RefusesBadInputAndReportsErrors) {
  const struct {
    const char* caso;
    QStringList argumentos;
    int codigo;
    const char* texto;
  } casos[] = {
      {"nothing to do", {}, 2, "Indique o que importar"},
      {"a selection without series", {"--documentos", "FA"}, 2, "TIPO:SERIE"},
      {"documents without an old-code column", {"--documentos", "FA:2024"}, 1,
       "Escolher campo para guardar o código do cliente"},
  };
  // Exit code 2 marks an invalid command line, and 1 marks an import that stopped with an error.
  for (const auto& c : casos) {
    const ResultadoProcesso r = Importar(c.argumentos);
    EXPECT_EQ(r.codigo, c.codigo) << c.caso << Relatorio(r);
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.texto))) << c.caso << Relatorio(r);
  }
  // No password at all, and a wrong one.
  const ResultadoProcesso semPassword = inst.CorrerAdmin(
      {"importar-primavera", "--servidor", origem.servidor, "--bd", fonte, "--utilizador-primavera",
       origem.utilizador, "--clientes"});
  // With neither a password file nor the environment variable, the error names the variable.
  EXPECT_EQ(semPassword.codigo, 1) << Relatorio(semPassword);
  EXPECT_TRUE(semPassword.erros.contains(QLatin1String("TABRIVO_PRIMAVERA_PASSWORD"))) << Relatorio(semPassword);
  // The wrong password comes through the environment, and the server's own refusal text is
  // reported.
  const ResultadoProcesso errada = inst.Correr(
      {"importar-primavera", "--servidor", origem.servidor, "--bd", fonte, "--utilizador-primavera",
       origem.utilizador, "--clientes"},
      {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + kPasswordAdministrador,
       QStringLiteral("TABRIVO_PRIMAVERA_PASSWORD=errada")});
  EXPECT_EQ(errada.codigo, 1) << Relatorio(errada);
  EXPECT_TRUE(errada.erros.contains(QLatin1String("Access denied"))) << Relatorio(errada);
}

}  // namespace
}  // namespace tabrivo::teste
