// The PRIMAVERA import through the real ODBC driver: the connection, the lists of document
// types, clients, documents, settlements and pending amounts.
#include <QDir>
#include <QSqlQuery>

#include "primavera_apoio.h"
#include "maintenance/verificar_apoio.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

using namespace tabrivo::primavera;

class Primavera : public PrimaveraTeste {
 protected:
  // Each run gets a fresh InteracaoTeste, so no cancellation count or canned answer carries over
  // between calls; the test that needs a cancellation calls Importar itself with its own
  // InteracaoTeste.
  ResultadoImportacaoPrimavera Correr(const ParametrosImportacaoPrimavera& p) {
    InteracaoTeste i;
    return Importar(ligacao, origem, i, p);
  }
  // Runs f and returns the description of the ErroTabrivo it throws, or an empty string when f
  // returns normally; any other exception type propagates and fails the test.
  template <class F>
  static QString Erro(F&& f) {
    try {
      f();
    } catch (const ErroTabrivo& e) {
      return e.Descricao();
    }
    return QString();
  }
  // Parameters that import clients only, with each source client code stored in the product column
  // named by campo; ClientNumbering passes an empty name for its no-old-code case.
  static ParametrosImportacaoPrimavera SoClientes(const QString& campo = QStringLiteral("campo1")) {
    ParametrosImportacaoPrimavera p;
    p.clientes = true;
    p.campoClientes = campo;
    return p;
  }
  // Selects everything at once: clients, the sales types FA, NC, VD and TX and the receipt type
  // RE, all in series 2024, plus the pending-amount update; later tests trim this set instead of
  // building their own.
  static ParametrosImportacaoPrimavera Tudo() {
    ParametrosImportacaoPrimavera p = SoClientes();
    p.documentos = true;
    p.tiposDocumentos = {{"FA", "2024"}, {"NC", "2024"}, {"VD", "2024"}, {"TX", "2024"}};
    p.liquidacoes = true;
    p.tiposLiquidacoes = {{"RE", "2024"}};
    p.pendentes = true;
    return p;
  }
  // Changes the source database behind ligacaoFonte, so the next import or simulation reads
  // different data than the fixture loaded.
  void Fonte(const QString& sql) { Executar(ligacaoFonte, sql); }
};

// Needs no server. Each value is wrapped in braces and a closing brace inside is doubled, so
// "a;b}c{d" becomes "{a;b}}c{d}" while ";" and "{" pass through; the connection text carries no
// credentials, and an empty port drops the PORT entry.
TEST(LigacaoPrimavera, ValuesAreQuotedTheOdbcWay) {
  EXPECT_EQ(ValorOdbc(QStringLiteral("a;b}c{d")), "{a;b}}c{d}");
  ParametrosLigacaoPrimavera p{"srv", "bd;x", "sa", "segredo", "1433", "FreeTDS"};
  const QString texto = TextoLigacaoOdbc(p);
  EXPECT_EQ(texto, "DRIVER={FreeTDS};SERVER={srv};PORT={1433};DATABASE={bd;x}");
  EXPECT_FALSE(texto.contains(QLatin1String("segredo")));
  p.porta.clear();
  EXPECT_EQ(TextoLigacaoOdbc(p), "DRIVER={FreeTDS};SERVER={srv};DATABASE={bd;x}");
}

// A password holding ";", "}", "{", "=" and ".dsn" reaches the server whole; a wrong one
// fails with the driver's own words.
TEST_F(Primavera, ConnectsWithAnyPasswordAndReportsAFailure) {
  // The account name takes the last 20 characters of the test database name, so each test database
  // gets its own account; a leftover account from an aborted run is dropped before the create.
  const QString conta = QStringLiteral("pri_%1").arg(basedados.right(20));
  const QString password = QStringLiteral("a;b}c{d=e.dsn'f");
  QString porta = definicoes.Porta();
  // Creating the account needs the server's root login on the same port; the new account only gets
  // select on the source schema, which is enough to count clients.
  Ligacao root = AbrirLigacao(definicoes.Servidor(), QStringLiteral("mysql"), QStringLiteral("root"), PasswordRoot(),
                              porta);
  Executar(root, QStringLiteral("drop user if exists ") + CitarTexto(root, conta) + QStringLiteral("@'%'"));
  Executar(root, QStringLiteral("create user ") + CitarTexto(root, conta) + QStringLiteral("@'%' identified by ") +
                     CitarTexto(root, password));
  Executar(root, QStringLiteral("grant select on ") + CitarNome(fonte) + QStringLiteral(".* to ") +
                     CitarTexto(root, conta) + QStringLiteral("@'%'"));
  ParametrosLigacaoPrimavera p = origem;
  p.utilizador = conta;
  p.password = password;
  {
    // The inner scope closes this connection before the failing attempts below. Four is the source
    // fixture's client count.
    Ligacao l = AbrirBaseDadosPrimavera(p);
    QSqlQuery q = Executar(l, QStringLiteral("select count(*) from clientes"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 4);
  }
  p.password = QStringLiteral("errada");
  // The error must carry the server's refusal text but never the password that was tried; an
  // unknown driver name must also raise an error instead of returning a connection.
  const QString erro = Erro([&] { AbrirBaseDadosPrimavera(p); });
  EXPECT_TRUE(erro.contains(QLatin1String("Access denied"))) << erro.toStdString();
  EXPECT_FALSE(erro.contains(QLatin1String("errada")));
  p.driver = QStringLiteral("Controlador Inexistente");
  EXPECT_FALSE(Erro([&] { AbrirBaseDadosPrimavera(p); }).isEmpty());
  // Removes the account again; it only runs when no ASSERT above has aborted the test.
  Executar(root, QStringLiteral("drop user ") + CitarTexto(root, conta) + QStringLiteral("@'%'"));
}

// Only types and series that have documents are listed, sorted by code, as "code ( description)
// :series"; TX appears among sales even though the mapping test below gives it no product type.
TEST_F(Primavera, ListsTypesAndSeriesThatHaveDocuments) {
  Ligacao l = AbrirBaseDadosPrimavera(origem);
  QStringList vendas, liquidacao;
  for (const auto& t : ListarTiposDocumento(l, Familia::Vendas)) vendas << t.Texto();
  for (const auto& t : ListarTiposDocumento(l, Familia::Liquidacao)) liquidacao << t.Texto();
  EXPECT_EQ(vendas, (QStringList{"FA ( Fatura) :2024", "NC ( Nota de Crédito) :2024", "TX ( Taxa) :2024",
                                 "VD ( Venda a Dinheiro) :2024"}));
  EXPECT_EQ(liquidacao, QStringList{"RE ( Recibo) :2024"});
}

// Source codes against the product's sales and settlement types, where an empty string means no
// mapping; ADC maps in both families, and the lowercase "fa" shows the lookup is case-sensitive.
TEST(TiposDocumento, MapPrimaveraCodes) {
  const struct {
    const char* codigo;
    const char* venda;
    const char* liquidacao;
  } casos[] = {{"FA", "F", ""},    {"ADC", "NC", "NC"}, {"POR", "ORC", ""}, {"NC", "NC", ""},
               {"ND", "ND", ""},   {"VD", "FR", ""},    {"RE", "", "R"},    {"TX", "", ""},
               {"fa", "", ""}};
  for (const auto& c : casos) {
    EXPECT_EQ(GetTipodoc(QString::fromLatin1(c.codigo)), QString::fromLatin1(c.venda)) << c.codigo;
    EXPECT_EQ(GetTipodocLiq(QString::fromLatin1(c.codigo)), QString::fromLatin1(c.liquidacao)) << c.codigo;
  }
}

// The first run numbers the four clients 00001 to 00004 in source-code order and stores "PRI_"
// plus the source code in campo1; a missing postal code becomes " - ", and missing phone, mobile
// and email stay NULL.
TEST_F(Primavera, ClientsWithOldCodeAreUpdatedOnASecondRun) {
  const auto r = Correr(SoClientes());
  EXPECT_EQ(r.clientes, 4);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, campo1 from clientes order by codcliente")),
            (QStringList{"00001|PRI_9012", "00002|PRI_A12", "00003|PRI_C001", "00004|PRI_C002"}));
  EXPECT_EQ(Linhas(QStringLiteral("select nome, morada, localidade, codpostal, telefone, telemovel, email, "
                                  "ncontribuinte, historico from clientes where codcliente in ('00003', '00004') "
                                  "order by codcliente")),
            (QStringList{"Ana d'Almeida|Rua d'Ouro, 1|Lisboa|1100-001 - LISBOA|210000001|910000001|ana@exemplo.pt|"
                         "500000001|0",
                         "Bento Silva|Av. da Liberdade, 2|Porto| - |NULL|NULL|NULL|500000002|0"}));

  // One source client renamed and one added: the simulation counts one new and all four earlier
  // clients as updated, and the real run matches through campo1, so C001 keeps 00003 and the new
  // C003 takes 00005.
  Fonte(QStringLiteral("update clientes set Nome = 'Ana Almeida' where Cliente = 'C001'"));
  Fonte(QStringLiteral("insert into clientes (Cliente, Nome) values ('C003', 'Eva')"));
  const auto plano = Simular(ligacao, origem, SoClientes());
  EXPECT_EQ(plano.clientesNovos, 1);
  EXPECT_EQ(plano.clientesActualizados, 4);
  Correr(SoClientes());
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, nome, campo1 from clientes where codcliente in "
                                  "('00003', '00005') order by codcliente")),
            (QStringList{"00003|Ana Almeida|PRI_C001", "00005|Eva|PRI_C003"}));
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"5"});
}

TEST_F(Primavera, ClientNumbering) {
  // Each case empties clientes, inserts the existing codes, then runs the client import vezes
  // times and compares the sorted codes.
  const struct {
    const char* caso;
    QString campo;
    bool manter;
    QString prefixo;
    QString inicial;
    QStringList existentes;
    int vezes;
    QStringList esperados;
  } casos[] = {
      {"no old-code column: every run inserts again", "", false, "", "00001", {}, 2,
       {"00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008"}},
      {"kept numbering with a prefix; a code that is no number gets the next free one",
       "campo1", true, "9", "00001", {"00020"}, 1,
       {"00012", "00020", "00021", "00022", "00023"}},
      {"empty table starts at the initial client", "campo1", false, "", "00100", {}, 1,
       {"00100", "00101", "00102", "00103"}},
      {"the largest number, not the largest text", "campo1", false, "", "00001", {"99999", "100000", "X1"}, 1,
       {"100000", "100001", "100002", "100003", "100004", "99999", "X1"}},
  };
  // No old-code column means nothing ties a row to an earlier run, so two runs give eight rows.
  // With prefix "9" and kept numbering, source 9012 keeps 00012, while A12, C001 and C002 get
  // 00021 to 00023 after the existing 00020. The last case continues from 100000, the largest
  // number, although "99999" and "X1" sort after it as text.
  for (const auto& c : casos) {
    Executar(ligacao, QStringLiteral("delete from clientes"));
    for (const QString& k : c.existentes)
      Executar(ligacao, QStringLiteral("insert into clientes (codcliente) values (?)"), {k});
    ParametrosImportacaoPrimavera p = SoClientes(c.campo);
    p.manterNumeracao = c.manter;
    p.prefixo = c.prefixo;
    p.clienteInicial = c.inicial;
    for (int i = 0; i < c.vezes; ++i) Correr(p);
    EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by codcliente")), c.esperados) << c.caso;
  }
}

// A client that already holds 00012 blocks the kept code of source 9012; the error names both
// codes, and the single blocking row shows that no client was inserted first.
TEST_F(Primavera, AKeptNumberHeldByAnotherClientStopsBeforeAnythingIsWritten) {
  Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome) values ('00012', 'Outro')"));
  ParametrosImportacaoPrimavera p = SoClientes();
  p.manterNumeracao = true;
  p.prefixo = QStringLiteral("9");
  const QString erro = Erro([&] { Correr(p); });
  EXPECT_TRUE(erro.contains(QLatin1String("9012")) && erro.contains(QLatin1String("00012"))) << erro.toStdString();
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"1"});
}

// Creates an empty pending-documents folder and takes the verification findings before the import,
// so only findings that the import adds count at the end.
TEST_F(Primavera, DocumentsSettlementsAndPendingAmounts) {
  const QString raiz = pasta->filePath(QStringLiteral("documentos/pendentes"));
  ASSERT_TRUE(QDir().mkpath(raiz));
  const QStringList achados = AchadosVerificacao(ligacao, raiz);
  const auto r = Correr(Tudo());
  EXPECT_FALSE(r.cancelado);
  EXPECT_EQ(r.documentos, 5);
  EXPECT_EQ(r.liquidacoes, 2);
  // Seven rows, five documents and two receipts. The row with an empty tipodoc is the TX document,
  // which maps to no product type. F 2024/1 of 100.00 is cleared by the receipts of 30 and 70,
  // while F 2024/2 keeps its 60.00 pending.
  const QStringList documentos = {
      "|2024|1|00001|5.00|NULL|NULL|Carla Costa|4700-003 - BRAGA|2024-03-07|0.00",
      "F|2024|1|00003|82.80|17.20|100.00|Ana d'Almeida|1100-001 - LISBOA|2024-03-01|0.00",
      "F|2024|2|00004|50.00|11.50|60.00|Bento Silva| - |2024-03-02|60.00",
      "FR|2024|1|00004|20.00|4.60|24.60|Bento Silva| - |2024-03-06|0.00",
      "NC|2024|1|00003|10.00|0.00|10.00|Ana d'Almeida|1100-001 - LISBOA|2024-03-05|0.00",
      "R|2024|1|00003|30.00|0.00|30.00|Ana d'Almeida|1100-001 - LISBOA|2024-03-10|0.00",
      "R|2024|2|00003|70.00|0.00|70.00|Ana d'Almeida|1100-001 - LISBOA|2024-03-20|0.00"};
  const QString sqlDocumentos = QStringLiteral(
      "select tipodoc, serie, numero, codcliente, valorliquido, valoriva, valortotal, nomecliente, "
      "codpostalcliente, data, pendente from documentos order by tipodoc, serie, numero");
  EXPECT_EQ(Linhas(sqlDocumentos), documentos);
  EXPECT_EQ(Linhas(QStringLiteral("select vencimento, condpag, ncontribuintecliente, pago from documentos where "
                                  "tipodoc = 'F' and numero = 1")),
            QStringList{"2024-03-31|1|500000001|0"});
  // price × rate / 100 and price × (1 + rate / 100), to cents, half to even.
  const QString sqlLinhasF1 = QStringLiteral(
      "select descricao, iva, valoriva, valorliquido, valortotal, quant from documentoslinhas "
      "where tipodoc = 'F' and numero = 1 order by descricao");
  // Totals are rounded apart from net and VAT, so they need not add up: Selos shows 1.88 + 0.38
  // against 2.25. Consulta gives 10.00 × 23 / 100 = 2.30 and 10.00 × 1.23 = 12.30.
  const QStringList linhasF1 = {"Consulta|23.00|2.30|10.00|12.30|1.000", "Fotocópias|20.00|0.12|0.63|0.75|1.000",
                                "Isento|0.00|0.00|70.30|70.30|1.000", "Selos|20.00|0.38|1.88|2.25|2.000"};
  EXPECT_EQ(Linhas(sqlLinhasF1), linhasF1);
  // Receipt lines point to the invoice they settle through tipodocp, seriep and numerop, with an
  // empty description and no VAT.
  EXPECT_EQ(Linhas(QStringLiteral("select numerop, tipodocp, seriep, descricao, iva, valortotal, quant from "
                                  "documentoslinhas where tipodoc = 'R' order by numero")),
            (QStringList{"1|F|2024||0.00|30.00|1.000", "1|F|2024||0.00|70.00|1.000"}));

  // The same selection again: the same rows, updated, not doubled; lines replaced.
  Fonte(QStringLiteral("delete from linhasdoc where Descricao = 'Isento'"));
  // After a source line is deleted and a header renamed, the simulation lists the four sales
  // selections, and the first, FA, has two existing documents to update and none to add.
  Fonte(QStringLiteral("update cabecdoc set Nome = 'Ana A.' where TipoDoc = 'FA' and NumDoc = 1"));
  const auto plano = Simular(ligacao, origem, Tudo());
  EXPECT_EQ(plano.vendas.size(), 4u);
  EXPECT_EQ(plano.vendas[0].actualizados, 2);
  EXPECT_EQ(plano.vendas[0].novos, 0);
  Correr(Tudo());
  // Still seven documents, not fourteen; the lines fall from ten to nine because each document's
  // lines are replaced as a whole rather than added to.
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from documentos")), QStringList{"7"});
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from documentoslinhas")), QStringList{"9"});
  EXPECT_EQ(Linhas(QStringLiteral("select nomecliente from documentos where tipodoc = 'F' and numero = 1")),
            QStringList{"Ana A."});
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(ligacao, raiz)), "");
}

// Worked through the data below: F A 1 of 100 gets 30 + 70 and drops to 0.00; F A 2 has no receipt
// and takes its full 60.00 even though pendente was null; F B 1 of 40 less 12.50 gives 27.50; the
// credit note goes to 0.00; the row with a null tipodoc keeps 7.00; and the F line with null
// references counts as no receipt.
TEST_F(Primavera, PendingAmountsFollowTheReceipts) {
  // An invoice of 100 settled by 30 + 70, one of 60 without receipts, a credit note, a
  // document of another client with the same number, and a receipt line in regional text.
  Executar(ligacao, QStringLiteral(
                        "insert into documentos (tipodoc, serie, numero, valortotal, pendente) values "
                        "('F', 'A', 1, 100, 5), ('F', 'A', 2, 60, null), ('NC', 'A', 1, 10, 3), ('F', 'B', 1, 40, 0), "
                        "(null, 'A', 9, 1, 7)"));
  Executar(ligacao, QStringLiteral("insert into documentoslinhas (tipodoc, serie, numero, tipodocp, seriep, numerop, "
                                   "valortotal) values ('R', 'X', 1, 'F', 'A', 1, 30), ('R', 'X', 2, 'F', 'A', 1, 70), "
                                   "('R', 'X', 3, 'F', 'B', 1, 12.5), ('F', 'A', 1, null, null, null, 999)"));
  ActualizacaoPendentes(ligacao);
  EXPECT_EQ(Linhas(QStringLiteral("select tipodoc, serie, numero, pendente from documentos order by tipodoc, "
                                  "serie, numero")),
            (QStringList{"NULL|A|9|7.00", "F|A|1|0.00", "F|A|2|60.00", "F|B|1|27.50", "NC|A|1|0.00"}));
}

// Three prerequisites, each of which must fail before anything is written: no old-code column
// chosen, an unknown column, and receipts of a client absent from the product.
TEST_F(Primavera, MissingPrerequisitesStopBeforeAnythingIsWritten) {
  ParametrosImportacaoPrimavera semCampo = Tudo();
  semCampo.campoClientes.clear();
  EXPECT_EQ(Erro([&] { Correr(semCampo); }), "Escolher campo para guardar o código do cliente");
  ParametrosImportacaoPrimavera campoDesconhecido = Tudo();
  campoDesconhecido.campoClientes = QStringLiteral("naoexiste");
  EXPECT_FALSE(Erro([&] { Correr(campoDesconhecido); }).isEmpty());
  // Settlements of a client that is not in the product (clients not imported).
  ParametrosImportacaoPrimavera soLiquidacoes;
  soLiquidacoes.campoClientes = QStringLiteral("campo1");
  soLiquidacoes.documentos = true;
  soLiquidacoes.tiposDocumentos = {{"FA", "2024"}};
  soLiquidacoes.liquidacoes = true;
  soLiquidacoes.tiposLiquidacoes = {{"RE", "2024"}};
  // Clients are not imported and the product is empty, so receipt RE 2024/1 of source client C001
  // has no client; the error names both, and the combined count of zero shows the FA documents
  // were not written either.
  const QString erro = Erro([&] { Correr(soLiquidacoes); });
  EXPECT_TRUE(erro.contains(QLatin1String("RE 2024/1")) && erro.contains(QLatin1String("C001")))
      << erro.toStdString();
  EXPECT_EQ(Linhas(QStringLiteral("select (select count(*) from clientes) + (select count(*) from documentos)")),
            QStringList{"0"});
}

// A document that fails is not written at all: neither its header nor part of its lines.
TEST_F(Primavera, EachDocumentIsWrittenWholeOrNotAtAll) {
  // The source column is widened so a 300-character description can be added to one document; the
  // import must then fail, leaving F 1 whole with its four lines and no header or line of the
  // failing document.
  Fonte(QStringLiteral("alter table linhasdoc modify Descricao varchar(400)"));
  Fonte(QStringLiteral("insert into linhasdoc values ('a0000000-0000-0000-0000-000000000002', repeat('x', 300), "
                       "23, 1, 1)"));
  ParametrosImportacaoPrimavera p = Tudo();
  p.tiposDocumentos = {{"FA", "2024"}};
  p.liquidacoes = false;
  EXPECT_FALSE(Erro([&] { Correr(p); }).isEmpty());
  EXPECT_EQ(Linhas(QStringLiteral("select tipodoc, numero, (select count(*) from documentoslinhas l where "
                                  "l.tipodoc = d.tipodoc and l.numero = d.numero) from documentos d")),
            QStringList{"F|1|4"});
}

// Cancelled between documents, then run again: the same rows as one uninterrupted run.
TEST_F(Primavera, ACancelledRunContinuesWhenRunAgain) {
  InteracaoTeste i;
  // The count covers progress steps, so the run stops after the four clients and two documents
  // with five lines written. The second run must reach the full totals, and the pending amounts
  // must again be 0.00 and 60.00.
  i.cancelarAoFimDe = 6;  // four clients, then two documents
  const auto r = Importar(ligacao, origem, i, Tudo());
  EXPECT_TRUE(r.cancelado);
  EXPECT_EQ(r.documentos, 2);
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from documentos")), QStringList{"2"});
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from documentoslinhas")), QStringList{"5"});
  Correr(Tudo());
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"4"});
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from documentos")), QStringList{"7"});
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from documentoslinhas")), QStringList{"10"});
  EXPECT_EQ(Linhas(QStringLiteral("select pendente from documentos where tipodoc = 'F' order by numero")),
            (QStringList{"0.00", "60.00"}));
}

}  // namespace
}  // namespace tabrivo::teste
