// tabrivoctl importar-pastas against the test server and real folders: the preview, the
// options, usage errors, and runs killed at chosen points (as if the machine stopped) and
// run again.
#include <QDirIterator>

#include "cli/InstalacaoTeste.h"
#include "importar_pastas_apoio.h"
#include "support/BarraProgresso.h"

namespace tabrivo::teste {
namespace {

// SetUp writes the connection settings for the installed command-line tool, so every tabrivoctl
// run reaches the test database.
class ImportarPastasCli : public ImportarPastasTeste {
 protected:
  void SetUp() override {
    ImportarPastasTeste::SetUp();
    if (HasFatalFailure()) return;
    inst.EscreverLigacao(definicoes);
  }

  // These are the four options every run needs; extra options are appended after them.
  QStringList Argumentos(const QStringList& extra = {}) const {
    return QStringList{QStringLiteral("importar-pastas"), QStringLiteral("--origem"),       origem,
                       QStringLiteral("--responsavel"),   QStringLiteral("Ana"),             QStringLiteral("--departamento"),
                       QStringLiteral("Civil"),           QStringLiteral("--gestor"),        QStringLiteral("Rui")} +
           extra;
  }

  // The admin password and the kill point are passed in the environment. With matarNo 0, the tests
  // expect a normal exit.
  ResultadoProcesso Importar(const QStringList& extra = {}, int matarNo = 0) const {
    return inst.Correr(Argumentos(extra),
                       {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + kPasswordAdministrador,
                        QStringLiteral("TABRIVO_TESTE_MATAR_NO_PROGRESSO=%1").arg(matarNo)});
  }

  // Everything a run could change: rows, the document tree with the files' contents.
  QStringList Estado() {
    // Holds client rows, process rows, then each tree entry. Files appear as "path=content" and
    // folders as they are, so the list is empty only when nothing was imported.
    QStringList r = Linhas(QStringLiteral("select codcliente, nome, gestor, iva, tipocliente from clientes order by 1"));
    r << Processos();
    for (const QString& e : Arvore(raiz))
      r << (e.endsWith(QLatin1Char('/')) ? e : e + QLatin1Char('=') + QString::fromUtf8(Ler(raiz + QLatin1Char('/') + e)));
    return r;
  }

  InstalacaoTeste inst;
};

TEST_F(ImportarPastasCli, SimularMostraOPlanoENaoMudaNada) {
  ArvoreAB();
  const ResultadoProcesso r = Importar({QStringLiteral("--simular")});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  // Client codes start at 00001 with the office's five digits. The 10 bytes are the five two-byte
  // files (sA, p1, p2, sB, q1); the loose file at the origin's top level is not counted.
  for (const QString& linha :
       {QStringLiteral("cliente\t00001\tA\t%1/A\t3\t6\n").arg(origem), QStringLiteral("processo\t00001.001\t\tContra 1\n"),
        QStringLiteral("processo\t00001.002\t\tContra 2\n"), QStringLiteral("cliente\t00002\tB\t%1/B\t2\t4\n").arg(origem),
        QStringLiteral("processo\t00002.002\t\tOutra 2\n"), QStringLiteral("Clientes a criar: 2 (00001 a 00002)\n"),
        QStringLiteral("Processos a criar: 4\n"), QStringLiteral("Ficheiros a copiar: 5 (10 bytes)\n")})
    EXPECT_TRUE(r.saida.contains(linha)) << linha.toStdString() << "\n" << Relatorio(r);
  // A preview leaves no rows, no files and no working table.
  EXPECT_TRUE(Estado().isEmpty());
  EXPECT_FALSE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
}

TEST_F(ImportarPastasCli, OpcoesComoAsDaJanela) {
  ArvoreAB();
  const QStringList antes = Achados();
  const ResultadoProcesso r =
      Importar({QStringLiteral("--iva"), QStringLiteral("6"), QStringLiteral("--tipo-cliente"), QStringLiteral("singular"),
                QStringLiteral("--ficheiros-soltos"), QStringLiteral("processo"), QStringLiteral("--parte-contraria"),
                QStringLiteral("nao"), QStringLiteral("--cliente-inicial"), QStringLiteral("50"),
                QStringLiteral("--campo-clientes"), QStringLiteral("campo1"), QStringLiteral("--sem-documentos")});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains(QStringLiteral("Processamento terminado"))) << Relatorio(r);
  // With --sem-documentos the final progress report is 2/2, one per client.
  EXPECT_EQ(UltimaBarra(r.erros), "2/2 100%") << Relatorio(r);
  // --cliente-inicial 50 numbers A and B 00050 and 00051. campo1 receives each client's origin
  // folder.
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, nome, iva, tipocliente, campo1 from clientes order by 1")),
            (QStringList{QStringLiteral("00050|A|6|S|%1/A").arg(origem), QStringLiteral("00051|B|6|S|%1/B").arg(origem)}));
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, natureza, contraria from processos where codcliente = '00050' "
                                  "order by 1")),
            (QStringList{"00050.001|Diversos|", "00050.002||", "00050.003||"}));
  // --sem-documentos copies no file into the document root.
  EXPECT_EQ(Arvore(raiz).filter(QStringLiteral(".txt")), QStringList());

  // Defaults: the office's rate, "Colectivo", above the highest client.
  ASSERT_TRUE(QDir(origem + QStringLiteral("/A")).removeRecursively());
  ASSERT_TRUE(QDir(origem + QStringLiteral("/B")).removeRecursively());
  ASSERT_TRUE(QDir().mkpath(origem + QStringLiteral("/C")));
  const ResultadoProcesso d = Importar({QStringLiteral("--insolvencias")});
  ASSERT_EQ(d.codigo, 0) << Relatorio(d);
  // Without options, C gets the office rate 23, type C, and the code 00052, one above the highest
  // existing client 00051.
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, iva, tipocliente from clientes where nome = 'C'")),
            QStringList{"00052|23|C"});
  // With --insolvencias, even an empty client folder gets one process of this natureza.
  EXPECT_EQ(Linhas(QStringLiteral("select natureza from processos where codcliente = '00052'")),
            QStringList{QStringLiteral("Processo de Insolvência")});
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");
}

TEST_F(ImportarPastasCli, ErrosDeUsoERecusas) {
  ArvoreAB();
  const struct {
    QStringList argumentos;
    int codigo;
    // Option checks exit with 2; refusals after reading the data (an unusable rate, an unknown
    // manager) exit with 1.
    const char* erro;
  } casos[] = {
      {{QStringLiteral("importar-pastas"), QStringLiteral("--origem"), QStringLiteral("x")}, 2,
       "Indique --origem, --responsavel, --departamento e --gestor."},
      {Argumentos({QStringLiteral("--insolvencias"), QStringLiteral("--sem-processos")}), 2,
       "--insolvencias e --sem-processos excluem-se."},
      {Argumentos({QStringLiteral("--tipo-cliente"), QStringLiteral("empresa")}), 2,
       "--tipo-cliente aceita singular ou colectivo."},
      {Argumentos({QStringLiteral("--parte-contraria"), QStringLiteral("talvez")}), 2, "--parte-contraria aceita sim ou nao."},
      {Argumentos({QStringLiteral("--iva"), QStringLiteral("23%")}), 1,
       "A taxa de Iva \"23%\" não é um número válido: nada foi importado."},
      {Argumentos({QStringLiteral("--gestor"), QStringLiteral("Zé")}), 1, "O gestor \"Zé\" não existe."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.erro);
    const ResultadoProcesso r =
        inst.Correr(c.argumentos, {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + kPasswordAdministrador});
    EXPECT_EQ(r.codigo, c.codigo) << Relatorio(r);
    EXPECT_TRUE(r.erros.contains(QString::fromUtf8(c.erro))) << Relatorio(r);
  }
  // No case left a row or a file behind.
  EXPECT_TRUE(Estado().isEmpty());
}

// Killed anywhere (before a client, in the middle of its documents, twice), then run again:
// the same clients, processes and documents as one uninterrupted run, nobody twice, and
// nothing the health check would find.
TEST_F(ImportarPastasCli, MortaEmVariosPontosERepetidaDaOMesmoFim) {
  // Five clients of five files each: a report at each client's start and one per file.
  for (const char* c : {"Alfa", "Beta", "Gama", "Delta", "Épsilon"}) {
    // Each client gets solto.txt plus S1 and S2 with a.txt and b.txt, five files with distinct
    // contents.
    const QString n = QString::fromUtf8(c);
    Ficheiro(origem, n + QStringLiteral("/solto.txt"), n.toUtf8());
    for (const char* s : {"S1", "S2"})
      for (const char* f : {"a.txt", "b.txt"})
        Ficheiro(origem, n + QLatin1Char('/') + QLatin1String(s) + QLatin1Char('/') + QLatin1String(f),
                 (n + QLatin1String(s) + QLatin1String(f)).toUtf8());
  }
  const QStringList antes = Achados();
  // This uninterrupted reference run defines the expected end state, including all 25 files.
  const ResultadoProcesso ref = Importar();
  ASSERT_EQ(ref.codigo, 0) << Relatorio(ref);
  const QStringList esperado = Estado();
  ASSERT_EQ(esperado.filter(QStringLiteral(".txt=")).size(), 25);
  EXPECT_EQ(AchadosNovos(antes, Achados()), "");

  const struct {
    const char* onde;
    // With one report at a client's start and one per file, each client spans six reports. Report
    // 1 starts Alfa, 4 is Alfa's third file, 7 starts Beta, 16 is Gama's third file (13 is its
    // start), and 30 is Épsilon's last file.
    std::vector<int> mortes;  // the report of each kill; later kills are in the runs again
  } casos[] = {
      {"antes do primeiro cliente", {1}},
      {"a meio dos documentos do primeiro", {4}},
      {"no início do segundo", {7}},
      {"a meio do terceiro", {16}},
      {"no último ficheiro", {30}},
      {"duas vezes", {10, 9}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.onde);
    // Rows and the document root are reset to the empty state the reference run started from.
    Executar(ligacao, QStringLiteral("delete from clientes"));
    Executar(ligacao, QStringLiteral("delete from processos"));
    ASSERT_TRUE(QDir(raiz).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(raiz));
    for (const int morte : c.mortes) {
      const ResultadoProcesso morta = Importar({}, morte);
      // The run must end with code -1, as a killed process, and not finish before reaching its
      // kill point.
      ASSERT_EQ(morta.codigo, -1) << "not killed at " << morte << "\n" << Relatorio(morta);
    }
    const ResultadoProcesso fim = Importar();
    ASSERT_EQ(fim.codigo, 0) << Relatorio(fim);
    // The final run must reach the reference state exactly, drop its working table and add no
    // health-check findings.
    EXPECT_EQ(Estado(), esperado);
    EXPECT_FALSE(ExisteTabela(ligacao, importar::kTabelaTrabalho));
    EXPECT_EQ(AchadosNovos(antes, Achados()), "");
  }
}

}  // namespace
}  // namespace tabrivo::teste
