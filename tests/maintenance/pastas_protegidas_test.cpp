// Folders without client that must stay: a folder that document paths point into, and
// every client folder while a renumbering, a compaction or a merge of clients is
// unfinished. Through tabrivoctl after the runs that leave them, and through the engine
// and the window for the rules themselves.
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

#include "cli/InstalacaoTeste.h"
#include "foundation/SistemaFicheiros.h"
#include "maintenance/PastasSemCliente.h"
#include "maintenance/frmPastasSemCliente.h"
#include "pastas_apoio.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

class PastasProtegidas : public PastasInstalacao {
 protected:
  // A registered document of the client, with its stored path.
  void Documento(const QString& cliente, const QString& caminho) {
    Executar(ligacao, QStringLiteral("insert into arqdoc (codcliente, caminho) values (?, ?)"),
             {cliente, caminho});
  }

  QStringList Clientes() {
    QStringList r;
    QSqlQuery q = Executar(ligacao, QStringLiteral("select codcliente from clientes order by 1"));
    while (q.next()) r << q.value(0).toString();
    return r;
  }

  ResultadoProcesso Pastas(const QStringList& mais = {}) {
    return inst.CorrerAdmin(QStringList{QStringLiteral("pastas-sem-cliente")} + mais);
  }

  ResultadoProcesso Apagar(const QStringList& nomes = {}) {
    return Pastas(QStringList{QStringLiteral("--apagar"), QStringLiteral("--sim")} + nomes);
  }

  InstalacaoTeste inst;
};

// The compaction without "--mover-pastas" gives 00003's code to nobody's folder: client
// 00003 becomes 00002, its documents stay in the folder "00003" and their paths say so.
TEST_F(PastasProtegidas, AfterACompactionTheFolderOfTheDocumentsIsKept) {
  Cliente(QStringLiteral("00001"));
  Cliente(QStringLiteral("00003"));
  Ficheiro(raiz, QStringLiteral("00003/GERAL/contrato.pdf"), "unico");
  Documento(QStringLiteral("00003"), QStringLiteral("Pendentes\\00003\\GERAL\\contrato.pdf"));
  Ficheiro(raiz, QStringLiteral("00009/velho.txt"), "lixo");  // truly nobody's
  inst.EscreverLigacao(definicoes);

  const ResultadoProcesso c = inst.CorrerAdmin({QStringLiteral("compactar"), QStringLiteral("--sim")});
  ASSERT_EQ(c.codigo, 0) << Relatorio(c);
  ASSERT_EQ(Clientes(), QStringList({"00001", "00002"}));

  const ResultadoProcesso lista = Pastas();
  ASSERT_EQ(lista.codigo, 0) << Relatorio(lista);
  EXPECT_EQ(lista.saida,
            "Pastas sem cliente: 1\npasta\t00009\t1\t4\nPastas a manter: 1\n"
            "manter\t00003\t1\t5\tdocumentos registados apontam para esta pasta\n")
      << Relatorio(lista);

  const ResultadoProcesso todas = Apagar();
  EXPECT_EQ(todas.codigo, 0) << Relatorio(todas);
  EXPECT_EQ(Arvore(raiz), QStringList({"00003/", "00003/GERAL/", "00003/GERAL/contrato.pdf"}));

  // Named on the command line, it is refused all the same, with the reason.
  const ResultadoProcesso nomeada = Apagar({QStringLiteral("00003")});
  EXPECT_EQ(nomeada.codigo, 1) << Relatorio(nomeada);
  EXPECT_TRUE(nomeada.erros.contains(
      "A pasta \"00003\" não foi apagada: documentos registados apontam para esta pasta."))
      << Relatorio(nomeada);
  EXPECT_EQ(Ler(raiz + QStringLiteral("/00003/GERAL/contrato.pdf")), "unico");

  const ResultadoProcesso semApagar = Pastas({QStringLiteral("00003")});
  EXPECT_EQ(semApagar.codigo, 2) << Relatorio(semApagar);
}

// A renumbering killed once its database part is committed: client C2005.001 is 0001 in
// every table and its document paths say "0001", while the folders still carry the old
// codes. Until the renumbering is continued, no client folder may go.
TEST_F(PastasProtegidas, AfterAnInterruptedRenumberingEveryClientFolderIsKept) {
  Cliente(QStringLiteral("C2005.001"));
  Processo(QStringLiteral("C2005.001"), QStringLiteral("20050007"));
  Ficheiro(raiz, QStringLiteral("C2005.001/20050007/peticao.doc"), "unico");
  Documento(QStringLiteral("C2005.001"), QStringLiteral("Pendentes\\C2005.001\\20050007\\peticao.doc"));
  inst.EscreverLigacao(definicoes);
  const QStringList numerar = {QStringLiteral("mudar-numeracao"), QStringLiteral("--digitos-cliente"),
                               QStringLiteral("4"), QStringLiteral("--digitos-processo"),
                               QStringLiteral("3")};
  auto correrAte = [&](const QStringList& argumentos, int relato) {
    return inst.Correr(argumentos, {QStringLiteral("TABRIVO_ADMIN_PASSWORD=") + kPasswordAdministrador,
                                    QStringLiteral("TABRIVO_TESTE_MATAR_NO_PROGRESSO=%1").arg(relato)});
  };

  // Killed at its second report, inside the database part: the first tells how many
  // tables that part reports.
  const ResultadoProcesso primeira = correrAte(numerar, 2);
  ASSERT_EQ(primeira.codigo, -1) << Relatorio(primeira);
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\[0/(\\d+),")).match(primeira.erros);
  ASSERT_TRUE(m.hasMatch()) << Relatorio(primeira);
  // Continued and killed at the first report after the database part.
  const ResultadoProcesso segunda =
      correrAte(numerar + QStringList{QStringLiteral("--continuar")}, m.captured(1).toInt() + 1);
  ASSERT_EQ(segunda.codigo, -1) << Relatorio(segunda);
  ASSERT_EQ(Clientes(), QStringList({"0001"}));
  ASSERT_TRUE(QFileInfo::exists(raiz + QStringLiteral("/C2005.001/20050007/peticao.doc")));

  const ResultadoProcesso lista = Pastas();
  ASSERT_EQ(lista.codigo, 0) << Relatorio(lista);
  EXPECT_EQ(lista.saida,
            "Pastas sem cliente: 0\nPastas a manter: 1\n"
            "manter\tC2005.001\t1\t5\thá uma renumeração por terminar\n")
      << Relatorio(lista);
  const ResultadoProcesso todas = Apagar();
  EXPECT_EQ(todas.codigo, 0) << Relatorio(todas);
  const ResultadoProcesso nomeada = Apagar({QStringLiteral("C2005.001")});
  EXPECT_EQ(nomeada.codigo, 1) << Relatorio(nomeada);
  EXPECT_TRUE(nomeada.erros.contains("há uma renumeração por terminar")) << Relatorio(nomeada);
  EXPECT_EQ(Ler(raiz + QStringLiteral("/C2005.001/20050007/peticao.doc")), "unico");

  // Once the renumbering ends, the documents are under 0001 and the old folder may go.
  const ResultadoProcesso fim = inst.CorrerAdmin(numerar + QStringList{QStringLiteral("--continuar")});
  ASSERT_EQ(fim.codigo, 0) << Relatorio(fim);
  EXPECT_EQ(Ler(raiz + QStringLiteral("/0001/0001.001/peticao.doc")), "unico");
  const ResultadoProcesso depois = Apagar();
  EXPECT_EQ(depois.codigo, 0) << Relatorio(depois);
  EXPECT_EQ(Arvore(raiz), QStringList({"0001/", "0001/0001.001/", "0001/0001.001/peticao.doc"}));
}

// The unfinished runs, by the work tables they leave in the database.
TEST_F(PastasProtegidas, UnfinishedRunsKeepEveryClientFolder) {
  const struct {
    const char* quando;
    QStringList sql;
    QString motivo;  // empty: nothing is unfinished
  } casos[] = {
      {"renumeração com o plano", {"create table tmpcli (codcliente1 varchar(50))"}, kMotivoRenumeracao},
      {"renumeração parada entre as últimas limpezas",
       {"create table tmpnumeracao (passo varchar(20), feito int)"},
       kMotivoRenumeracao},
      {"compactação", {"create table tmp_compactar_clientes (codcliente1 varchar(50))"}, kMotivoCompactacao},
      {"compactação parada entre as últimas limpezas",
       {"create table tmp_compactar_estado (passo varchar(20), feito int)"},
       kMotivoCompactacao},
      {"junção com cópias de trabalho", {"create table tmp_clientes like clientes"}, kMotivoJuncao},
      {"junção com clientes por converter",
       {"create table tmpclijc (codcliente1 varchar(50), codcliente2 varchar(50), Convertido int)",
        "insert into tmpclijc values ('z0001', '0007', 1), ('z0002', '0008', 0)"},
       kMotivoJuncao},
      {"junção com processos por converter",
       {"create table tmpprojc (codprocesso1 varchar(50), Convertido int)",
        "insert into tmpprojc values ('z0001.001', 0)"},
       kMotivoJuncao},
      {"junção terminada (o mapa fica, todo convertido)",
       {"create table tmpclijc (codcliente1 varchar(50), codcliente2 varchar(50), Convertido int)",
        "insert into tmpclijc values ('z0001', '0007', 1)"},
       QString()},
      {"renumeração e compactação",
       {"create table tmppro (codprocesso1 varchar(50))",
        "create table tmp_compactar_caminhos (origem varchar(50))"},
       kMotivoRenumeracao + QStringLiteral("; ") + kMotivoCompactacao},
  };
  Cliente(QStringLiteral("0001"));
  Ficheiro(raiz, QStringLiteral("0001/a.txt"));
  Documento(QStringLiteral("0001"), QStringLiteral("Pendentes\\0002\\a.txt"));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.quando);
    Ficheiro(raiz, QStringLiteral("0002/a.txt"));
    Ficheiro(raiz, QStringLiteral("0003/a.txt"));
    for (const QString& s : c.sql) Executar(ligacao, s);
    EXPECT_EQ(PlanosPorTerminar(ligacao), c.motivo.isEmpty() ? QStringList() : c.motivo.split("; "));

    SistemaFicheiros fs;
    const std::vector<PastaSemCliente> pastas = ListarPastasSemCliente(ligacao, fs, raiz);
    ASSERT_EQ(pastas.size(), 2u);
    const QString documentos = kMotivoDocumentos + (c.motivo.isEmpty() ? QString() : "; " + c.motivo);
    EXPECT_EQ(pastas[0].nome, "0002");
    EXPECT_EQ(pastas[0].motivo, documentos);
    EXPECT_EQ(pastas[1].nome, "0003");
    EXPECT_EQ(pastas[1].motivo, c.motivo);

    InteracaoTeste interacao;
    const ResultadoApagarPastas r = ApagarPastas(ligacao, fs, interacao, raiz, {"0003"});
    EXPECT_EQ(r.apagadas.size(), c.motivo.isEmpty() ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(raiz + QStringLiteral("/0003/a.txt")), !c.motivo.isEmpty());
    const QStringList mensagens =
        c.motivo.isEmpty()
            ? QStringList()
            : QStringList({QStringLiteral("A pasta \"0003\" não foi apagada: %1.").arg(c.motivo)});
    EXPECT_EQ(interacao.Textos(), mensagens);

    for (const char* t :
         {"tmpcli", "tmppro", "tmpnumeracao", "tmp_compactar_clientes", "tmp_compactar_estado",
          "tmp_compactar_caminhos", "tmp_clientes", "tmpclijc", "tmpprojc"})
      Executar(ligacao, QStringLiteral("drop table if exists ") + QLatin1String(t));
  }
}

// Paths compare with folder names as the database compares text; the engine reads the
// rules again right before it deletes, whatever the list it was given says.
TEST_F(PastasProtegidas, DocumentPathsCompareAsTheDatabaseAndAreReadAgainBeforeDeleting) {
  const struct {
    const char* pasta;
    const char* caminho;  // of a registered document
    bool guarda;
  } casos[] = {
      {"ABC", "pendentes\\abc\\x.pdf", true},     // letter case of the root and of the folder
      {"d e", "Pendentes\\D E  \\x.pdf", true},   // trailing blanks
      {"0042", "Pendentes\\0042", true},          // the folder itself
      {"004", "Pendentes\\0042\\x.pdf", false},   // another folder that begins alike
      {"100%", "Pendentes\\100x\\x.pdf", false},  // no pattern characters
      {"solta", "Outros\\solta\\x.pdf", false},   // not a document of this tree
      {"x'y", "Pendentes\\x'y\\GERAL\\a.pdf", true},
  };
  Cliente(QStringLiteral("0001"));
  QStringList todas;
  for (const auto& c : casos) {
    Ficheiro(raiz, QString::fromUtf8(c.pasta) + QStringLiteral("/a.txt"));
    Documento(QStringLiteral("0001"), QString::fromUtf8(c.caminho));
    todas << QString::fromUtf8(c.pasta);
  }
  SistemaFicheiros fs;
  for (const PastaSemCliente& p : ListarPastasSemCliente(ligacao, fs, raiz)) {
    const auto c = std::find_if(std::begin(casos), std::end(casos),
                                [&](const auto& k) { return p.nome == QString::fromUtf8(k.pasta); });
    ASSERT_NE(c, std::end(casos)) << p.nome.toStdString();
    EXPECT_EQ(p.motivo, c->guarda ? kMotivoDocumentos : QString()) << c->pasta;
  }

  // A list that does not know the documents: every folder named, as an old window would.
  // A folder that became a client's since is kept too.
  Ficheiro(raiz, QStringLiteral("0007/a.txt"));
  Cliente(QStringLiteral("0007"));
  InteracaoTeste interacao;
  const ResultadoApagarPastas r = ApagarPastas(ligacao, fs, interacao, raiz, todas + QStringList{"0007"});
  EXPECT_EQ(r.apagadas, QStringList({"004", "100%", "solta"}));
  QStringList recusadas;
  for (const auto& [nome, motivo] : r.recusadas) recusadas << nome + ": " + motivo;
  EXPECT_EQ(recusadas, QStringList({"ABC: " + kMotivoDocumentos, "d e: " + kMotivoDocumentos,
                                    "0042: " + kMotivoDocumentos, "x'y: " + kMotivoDocumentos,
                                    "0007: " + kMotivoCliente}));
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(
      interacao.mensagens[0].texto.startsWith("Não foram apagadas 5 pastas, que têm de ficar:\nABC: "));
  for (const char* p : {"ABC", "d e", "0042", "x'y", "0007"})
    EXPECT_TRUE(QFileInfo::exists(raiz + "/" + QString::fromUtf8(p) + "/a.txt")) << p;
}

// What happens while the folders go: a client made with a folder's code, then a run
// started, as another console would. The rules are read right before each folder.
TEST_F(PastasProtegidas, ChangesDuringTheDeletionKeepTheFoldersTheyConcern) {
  class Concorrente : public InteracaoTeste {
   public:
    explicit Concorrente(Ligacao& l) : l_(l) {}
    void Progresso(const QString& linha, qint64 feito, qint64 total) override {
      InteracaoTeste::Progresso(linha, feito, total);
      if (progresso.size() == 1) Cliente(QStringLiteral("0002"));
      if (progresso.size() == 3)
        Executar(l_, QStringLiteral("create table tmp_compactar_clientes (c varchar(50))"));
    }

   private:
    void Cliente(const QString& c) {
      Executar(l_, QStringLiteral("insert into clientes (codcliente, nome) values (?, 'Novo')"), {c});
    }
    Ligacao& l_;
  };
  for (const char* p : {"0002", "0003", "0004", "0005"}) Ficheiro(raiz, QString::fromLatin1(p) + "/a.txt");
  Concorrente interacao(ligacao);
  SistemaFicheiros fs;
  const ResultadoApagarPastas r =
      ApagarPastas(ligacao, fs, interacao, raiz, {"0002", "0003", "0004", "0005"});
  EXPECT_EQ(r.apagadas, QStringList({"0003"}));
  QStringList recusadas;
  for (const auto& [nome, motivo] : r.recusadas) recusadas << nome + ": " + motivo;
  EXPECT_EQ(recusadas, QStringList({"0002: " + kMotivoCliente, "0004: " + kMotivoCompactacao,
                                    "0005: " + kMotivoCompactacao}));
  EXPECT_EQ(Arvore(raiz), QStringList({"0002/", "0002/a.txt", "0004/", "0004/a.txt", "0005/", "0005/a.txt"}));
}

template <class T>
T* Controlo(const QObject& janela, const char* nome) {
  T* c = janela.findChild<T*>(QString::fromLatin1(nome));
  if (!c) throw std::runtime_error(std::string("no control ") + nome);
  return c;
}

TEST_F(PastasProtegidas, WindowShowsTheKeptFoldersApartAndRefusesAStaleChoice) {
  Cliente(QStringLiteral("0001"));
  for (const char* p : {"0001", "0002", "0003", "0004"}) Ficheiro(raiz, QString::fromLatin1(p) + "/a.txt");
  Documento(QStringLiteral("0001"), QStringLiteral("Pendentes\\0003\\a.txt"));
  InteracaoTeste interacao;
  frmPastasSemCliente janela(&interacao);
  janela.Init(definicoes);
  auto* list1 = Controlo<QListWidget>(janela, "List1");
  auto* list2 = Controlo<QListWidget>(janela, "List2");
  ASSERT_EQ(list1->count(), 2);
  EXPECT_EQ(list1->item(0)->text(), "0002");
  EXPECT_EQ(list1->item(1)->text(), "0004");
  ASSERT_EQ(list2->count(), 1);
  EXPECT_EQ(list2->item(0)->text(), "0003 — documentos registados apontam para esta pasta");
  EXPECT_EQ(list2->selectionMode(), QAbstractItemView::NoSelection);

  // A document registered into 0004 after the list was made.
  Documento(QStringLiteral("0001"), QStringLiteral("Pendentes\\0004\\a.txt"));
  interacao.respostas = {Resposta::Sim};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  EXPECT_EQ(
      interacao.Textos(),
      QStringList({"A pasta \"0004\" não foi apagada: documentos registados apontam para esta pasta."}));
  EXPECT_EQ(Arvore(raiz), QStringList({"0001/", "0001/a.txt", "0003/", "0003/a.txt", "0004/", "0004/a.txt"}));
  EXPECT_EQ(list1->count(), 0);
  EXPECT_EQ(list2->count(), 2);
}

}  // namespace
}  // namespace tabrivo::teste
