// Moving processes between clients: numbering, selection, rows, folders and document
// paths, refusals, and a run continued after a stop.
#include <QFileInfo>

#include "foundation/ErroTabrivo.h"
#include "juntar_apoio.h"
#include "maintenance/CatalogoCodigos.h"
#include "support/InteracaoTeste.h"
#include "verificar_apoio.h"

namespace tabrivo::teste {
namespace {

using juntar::Processar;
using juntar::Simular;

class Juntar : public JuntarTeste {
 protected:
  // Runs the whole move with a default InteracaoTeste and a SistemaFicheiros of its own. Unlike
  // the stopped-run test, it sets no cancelarAoFimDe, so each call here runs to the end of its
  // selection.
  juntar::ResultadoJuntarProcessos Correr(const juntar::ParametrosJuntarProcessos& p) {
    InteracaoTeste i;
    SistemaFicheiros fs;
    return Processar(ligacao, fs, i, p);
  }
  // Builds the plan through Simular, which takes no interaction object. The plan test checks that
  // this reads the rows and counts them without changing any.
  juntar::PlanoJuntarProcessos Plano(const juntar::ParametrosJuntarProcessos& p) {
    SistemaFicheiros fs;
    return Simular(ligacao, fs, p);
  }
  // The description of the error the call raises, or "" when it raises none.
  template <class F>
  static QString Erro(F&& f) {
    // Only ErroTabrivo is caught here, so any other exception still escapes and fails the test
    // instead of reading as a refusal.
    try {
      f();
    } catch (const ErroTabrivo& e) {
      return e.Descricao();
    }
    return QString();
  }
};

// Each case fixes the destination's existing codes, a third client's codes and the origin's codes,
// then checks four things: the next code, the plan's pairs, the run's count and where the codes
// end up. Example from the first case: the destination's maximum is 0005, so the origin's 0003,
// 0003 A and 0007 become 0006, 0006A and 0007. The suffix keeps the base of 0003 and loses its
// space.
TEST_F(Juntar, NewCodesFollowTheDestinationNumbering) {
  const struct {
    const char* caso;
    QString destino;
    QStringList doDestino;
    QStringList deOutroCliente;  // codes of a third client
    QString origem;
    QStringList daOrigem;
    // One entry per origin code, so the two lists are paired by index.
    QStringList esperados;  // in the order of the origin codes
  } casos[] = {
      {"up to 0005, suffix shares its base",
       "00023",
       {"00023.0001", "00023.0005"},
       {},
       "00001",
       {"00001.0003", "00001.0003 A", "00001.0007"},
       {"00023.0006", "00023.0006A", "00023.0007"}},
      {"destination without processes", "00023", {}, {}, "00001", {"00001.0001"}, {"00023.0001"}},
      {"four-character client codes",
       "0042",
       {"0042.0009"},
       {},
       "0001",
       {"0001.0001", "0001.0002"},
       {"0042.0010", "0042.0011"}},
      {"six-character client codes",
       "000777",
       {"000777.0099 B"},
       {},
       "000001",
       {"000001.0001"},
       {"000777.0100"}},
      {"a sequence held by another client's process is skipped",
       "00023",
       {"00023.0001"},
       {"00023.0002"},
       "00001",
       {"00001.0001"},
       {"00023.0003"}},
      {"text maximum below a five-digit sequence",
       "00023",
       {"00023.9999", "00023.10000"},
       {},
       "00001",
       {"00001.0001"},
       {"00023.10001"}},
      {"a code without sequence is not the maximum",
       "00023",
       {"00023.0002", "00023.ABC"},
       {},
       "00001",
       {"00001.0001"},
       {"00023.0003"}},
      {"a longer sequence is its own base",
       "00023",
       {},
       {},
       "00001",
       {"00001.0003", "00001.00031"},
       {"00023.0001", "00023.0002"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // Each case starts from empty tables, so codes left by one case can't raise the maximum seen
    // by the next.
    Executar(ligacao, QStringLiteral("delete from processos"));
    Executar(ligacao, QStringLiteral("delete from clientes"));
    Cliente(c.origem);
    Cliente(c.destino);
    // Client 99999 holds codes under the destination's prefix. In that case, 00023.0002 belongs to
    // 99999 yet still blocks that sequence, so the destination's next code becomes 00023.0003.
    Cliente(QStringLiteral("99999"));
    Processos(c.destino, c.doDestino);
    Processos(QStringLiteral("99999"), c.deOutroCliente);
    Processos(c.origem, c.daOrigem);
    // Builds "old>new" strings, the same form the plan's pairs are compared in below.
    QStringList pares;
    for (qsizetype i = 0; i < c.daOrigem.size(); ++i)
      pares << c.daOrigem[i] + QLatin1Char('>') + c.esperados[i];

    // The sequence is compared as a number, not as text. In the five-digit case, "00023.9999"
    // sorts after "00023.10000" as text, yet the next code is 00023.10001. A code such as
    // 00023.ABC has no sequence and is passed over.
    EXPECT_EQ(juntar::ProximoProcesso(ligacao, c.destino), c.esperados.first());
    EXPECT_EQ(Pares(Plano(Parametros(c.origem, c.destino))), pares);
    // Suffixed codes count as moves of their own: three origin codes give three moves in the first
    // case.
    EXPECT_EQ(Correr(Parametros(c.origem, c.destino)).movidos, c.daOrigem.size());
    EXPECT_EQ(ProcessosDe(c.origem), QStringList());
    // Uses contains rather than equality, because the destination also keeps the processes it
    // already had.
    for (const QString& n : c.esperados) EXPECT_TRUE(ProcessosDe(c.destino).contains(n)) << n.toStdString();
  }
}

// Bounds are the part after "00001." and are compared as text. That is why a final of "0009" takes
// only 0001, since "0010" sorts after "0009". Client 00002 holds a code shaped like 00001.0005,
// which must not be picked. The mask is matched against the whole code, so "0023%" matches
// nothing.
TEST_F(Juntar, RangeAndMaskSelectInTextOrder) {
  Cliente(QStringLiteral("00001"));
  Cliente(QStringLiteral("00002"));
  Cliente(QStringLiteral("00023"));
  Processos(QStringLiteral("00001"), {"00001.0001", "00001.0010", "00001.0023", "00001.0023Z", "00001.0024",
                                      "00001.0100", "00001.1000"});
  // Another client's codes that the range or the mask would match.
  Processos(QStringLiteral("00002"), {"00001.0005", "00002.1000"});
  const struct {
    const char *inicial, *final, *mascara;
    QStringList esperados;
    // The exact text TextoContadores gives, trailing space included. When nothing matches, it is
    // the no-processes message instead.
    const char* contadores;
  } casos[] = {
      {"0001", "0023Z", "", {"0001", "0010", "0023", "0023Z"}, "Processos:4 ( 00001.0001 a 00001.0023Z ) "},
      {"0010",
       "",
       "",
       {"0010", "0023", "0023Z", "0024", "0100", "1000"},
       "Processos:6 ( 00001.0010 a 00001.1000 ) "},
      {"", "0009", "", {"0001"}, "Processos:1 ( 00001.0001 a 00001.0001 ) "},
      {"", "", "%.10%", {"1000"}, "Processos:1 ( 00001.1000 a 00001.1000 ) "},
      {"", "", "00001.002%", {"0023", "0023Z", "0024"}, "Processos:3 ( 00001.0023 a 00001.0024 ) "},
      {" 0002 ", " 0100 ", " %Z ", {"0023Z"}, "Processos:1 ( 00001.0023Z a 00001.0023Z ) "},
      {"", "", "0023%", {}, "O Cliente não tem processos."},
      {"",
       "",
       "",
       {"0001", "0010", "0023", "0023Z", "0024", "0100", "1000"},
       "Processos:7 ( 00001.0001 a 00001.1000 ) "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.inicial) + "|" + c.final + "|" + c.mascara);
    const auto p = Parametros(QStringLiteral("00001"), QStringLiteral("00023"), QString::fromUtf8(c.inicial),
                              QString::fromUtf8(c.final), QString::fromUtf8(c.mascara));
    QStringList antigos;
    // Keeps the plan's order, which the expected list gives in text order.
    for (const auto& l : Plano(p).processos) antigos << l.antigo;
    QStringList esperados;
    for (const QString& s : c.esperados) esperados << QStringLiteral("00001.") + s;
    EXPECT_EQ(antigos, esperados);
    // Counts through GetMascara, built from the same inputs as the plan, so the counter text must
    // agree with the plan's selection.
    const auto contadores = juntar::ContarProcessos(
        ligacao, p.origem, juntar::GetMascara(p.origem, p.inicial, p.final, p.mascara));
    EXPECT_EQ(juntar::TextoContadores(contadores), QString::fromUtf8(c.contadores));
  }
}

// Every table of the catalogue that stores a process code follows the process (its client
// column too), and so do its notes and its entries of the origin client's account; the
// rows of the other process stay.
TEST_F(Juntar, EveryTableFollowsTheProcessAndNothingElseChanges) {
  Cliente(QStringLiteral("00001"));
  Cliente(QStringLiteral("00023"));
  // Only p is selected (final "0001"). Every row of outro must stay with the origin client.
  const QString p = QStringLiteral("00001.0001"), outro = QStringLiteral("00001.0002");
  Processos(QStringLiteral("00001"), {p, outro});
  std::vector<const TabelaCodigos*> tabelas;
  // processos is left out here because its rows come from the Processos helper and are checked on
  // their own.
  for (const TabelaCodigos* t : TabelasProcessoMovido())
    if (t->Nome() != QLatin1String("processos")) tabelas.push_back(t);
  // The code columns of a table, and a row's values for a process of a client.
  auto colunas = [](const TabelaCodigos& t) {
    QStringList r;
    for (const ColunaCodigo& k : t.colunas)
      if (k.tipo != TipoCodigo::Caminho) r << QString::fromLatin1(k.campo);
    return r;
  };
  auto valores = [](const TabelaCodigos& t, const QString& processo, const QString& cliente) {
    QStringList r;
    for (const ColunaCodigo& k : t.colunas) {
      if (k.tipo == TipoCodigo::Processo) r << processo;
      if (k.tipo == TipoCodigo::Cliente) r << cliente;
      // Account codes are "C" followed by the client code; the run must turn C00001 into C00023.
      if (k.tipo == TipoCodigo::Conta) r << QLatin1Char('C') + cliente;
    }
    return r;
  };
  // Ordering by codprocesso puts 00001.0002 before 00023.0001 after the move. This relies on each
  // listed table having that column.
  auto consulta = [&](const TabelaCodigos& t) {
    return QStringLiteral("select ") + colunas(t).join(',') + QStringLiteral(" from ") + t.Nome() +
           QStringLiteral(" order by codprocesso");
  };
  for (const TabelaCodigos* t : tabelas)
    for (const QString& codigo : {p, outro}) {
      QVariantList v;
      for (const QString& s : valores(*t, codigo, QStringLiteral("00001"))) v << s;
      Executar(ligacao,
               QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(t->Nome(), colunas(*t).join(','), QStringLiteral("?,").repeated(v.size() - 1) + '?'),
               v);
    }
  // One note keyed by the process and one by the client. Only the process note is expected to
  // follow.
  Executar(ligacao,
           QStringLiteral("insert into popups (tabela, chave) values ('processos', ?), ('clientes', ?)"),
           {p, QStringLiteral("00001")});
  ASSERT_TRUE(QDir().mkpath(raiz));
  // Findings already present are recorded first, so only new ones count at the end.
  const QStringList achadosAntes = AchadosVerificacao(ligacao, raiz);

  // The plan counts the rows and changes none of them.
  QStringList antes;
  for (const TabelaCodigos* t : tabelas) antes << Linhas(consulta(*t));
  const auto plano =
      Plano(Parametros(QStringLiteral("00001"), QStringLiteral("00023"), {}, QStringLiteral("0001")));
  // One row expected for processos, for each listed table and for popups. arqdoc.caminho is
  // expected at zero because no document path was stored.
  std::vector<std::pair<QString, qint64>> linhas{{QStringLiteral("processos"), 1}};
  for (const TabelaCodigos* t : tabelas) linhas.emplace_back(t->Nome(), 1);
  linhas.emplace_back(QStringLiteral("popups"), 1);
  linhas.emplace_back(QStringLiteral("arqdoc.caminho"), 0);
  EXPECT_EQ(plano.linhas, linhas);
  QStringList depois;
  for (const TabelaCodigos* t : tabelas) depois << Linhas(consulta(*t));
  EXPECT_EQ(depois, antes);

  const auto r =
      Correr(Parametros(QStringLiteral("00001"), QStringLiteral("00023"), {}, QStringLiteral("0001")));
  EXPECT_EQ(r.movidos, 1);
  // The moved row takes both the new code and the destination client, while the other row keeps
  // client 00001.
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, codcliente from processos order by codprocesso")),
            QStringList({"00001.0002|00001", "00023.0001|00023"}));
  for (const TabelaCodigos* t : tabelas) {
    SCOPED_TRACE(t->tabela);
    const QStringList esperado = {valores(*t, outro, QStringLiteral("00001")).join('|'),
                                  valores(*t, QStringLiteral("00023.0001"), QStringLiteral("00023")).join('|')};
    EXPECT_EQ(Linhas(consulta(*t)), esperado);
  }
  EXPECT_EQ(Linhas(QStringLiteral("select tabela, chave from popups order by tabela")),
            (QStringList{"clientes|00001", "processos|00023.0001"}));
  // The move leaves no finding of the verification that wasn't there before.
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(ligacao, raiz)), "");
}

TEST_F(Juntar, FoldersMoveAndTheirDocumentPathsFollow) {
  const QString o = QStringLiteral("00001"), d = QStringLiteral("00023");
  Cliente(o);
  Cliente(d);
  Processos(o, {"00001.0003", "00001.0003 A", "00001.0004"});
  // Only 0003 and 0003 A get folders, so 0004 is a process with paths but no folder.
  PastaProcesso(o, QStringLiteral("00001.0003"));
  PastaProcesso(o, QStringLiteral("00001.0003 A"));
  const QStringList caminhos = {"Pendentes\\00001\\00001.0003\\doc.txt", "Pendentes\\00001\\00001.0003",
                                "Pendentes\\00001\\00001.0003 A\\doc.txt",
                                "Pendentes\\00001\\GERAL\\00001.0003.pdf",
                                "Pendentes\\00001\\00001.0004\\sem pasta.pdf"};
  // The third backslash segment is passed as the document's process. For the loose pdf that
  // segment is "GERAL".
  for (const QString& c : caminhos) Documento(o, c.section(QLatin1Char('\\'), 2, 2), c);
  // Ordered by id, the insertion order, so the list stays in the same positions as caminhos.
  auto todos = [this] { return Linhas(QStringLiteral("select caminho from arqdoc order by id")); };

  // Only the suffixed process: the path of 00001.0003, a prefix of its code, stays.
  auto r = Correr(Parametros(o, d, {}, {}, QStringLiteral("%A")));
  ASSERT_EQ(r.movidos, 1);
  // The folder's doc.txt holds the origin code, which shows the folder itself moved to the new
  // name.
  EXPECT_EQ(Conteudo(raiz + QStringLiteral("/00023/00023.0001A/doc.txt")), "00001.0003 A");
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00001/00001.0003 A")));
  // Only the path whose segment equals the moved code changes. The path for 00001.0003 shares the
  // text as a prefix and must stay.
  EXPECT_EQ(todos(),
            QStringList({"Pendentes\\00001\\00001.0003\\doc.txt", "Pendentes\\00001\\00001.0003",
                         "Pendentes\\00023\\00023.0001A\\doc.txt", "Pendentes\\00001\\GERAL\\00001.0003.pdf",
                         "Pendentes\\00001\\00001.0004\\sem pasta.pdf"}));

  // With no selection the remaining two move and continue the numbering: 0003 becomes 0002 and
  // 0004 becomes 0003.
  r = Correr(Parametros(o, d));
  ASSERT_EQ(r.movidos, 2);
  EXPECT_EQ(ProcessosDe(d), QStringList({"00023.0001A", "00023.0002", "00023.0003"}));
  EXPECT_EQ(Conteudo(raiz + QStringLiteral("/00023/00023.0002/doc.txt")), "00001.0003");
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00001/00001.0003")));
  // The origin client's folder stays after its last process folder leaves.
  EXPECT_TRUE(QFileInfo::exists(raiz + QStringLiteral("/00001")));
  // A process without a folder keeps its paths: there was nothing to move.
  EXPECT_EQ(todos(),
            QStringList({"Pendentes\\00023\\00023.0002\\doc.txt", "Pendentes\\00023\\00023.0002",
                         "Pendentes\\00023\\00023.0001A\\doc.txt", "Pendentes\\00001\\GERAL\\00001.0003.pdf",
                         "Pendentes\\00001\\00001.0004\\sem pasta.pdf"}));
  // Lines are matched from the closing bracket on, so whatever precedes it on each log line
  // doesn't matter.
  const QString log = LogActividade();
  for (const char* linha :
       {"]Mover processo 00001.0003 A --> 00023.0001A", "]Mover processo 00001.0003 --> 00023.0002",
        "]Mover processo 00001.0004 --> 00023.0003"})
    EXPECT_TRUE(log.contains(QString::fromUtf8(linha))) << linha << "\n" << log.toStdString();
}

// The run would give 00001.0002 the code 00023.0003, whose folder already exists without a
// process. The refusal must come before 00001.0001 moves, too.
TEST_F(Juntar, ExistingDestinationFolderIsRefusedBeforeAnythingChanges) {
  const QString o = QStringLiteral("00001"), d = QStringLiteral("00023");
  Cliente(o);
  Cliente(d);
  Processos(d, {"00023.0001"});
  Processos(o, {"00001.0001", "00001.0002"});
  PastaProcesso(o, QStringLiteral("00001.0001"));
  const QString origem = PastaProcesso(o, QStringLiteral("00001.0002"));
  const QString ocupada = raiz + QStringLiteral("/00023/00023.0003");
  ASSERT_TRUE(QDir().mkpath(ocupada));

  for (const bool simular : {true, false}) {
    SCOPED_TRACE(simular ? "plan" : "run");
    const QString erro =
        Erro([&] { simular ? (void)Plano(Parametros(o, d)) : (void)Correr(Parametros(o, d)); });
    // The message names both folders, the origin and the one in the way.
    EXPECT_TRUE(erro.contains(origem) && erro.contains(ocupada)) << erro.toStdString();
    EXPECT_EQ(ProcessosDe(o), QStringList({"00001.0001", "00001.0002"}));
    EXPECT_TRUE(QFileInfo::exists(raiz + QStringLiteral("/00001/00001.0001/doc.txt")));
    // 00001.0001 would go to 00023.0002. That folder's absence shows the check precedes the first
    // move.
    EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00023/00023.0002")));
  }

  // One process alone, as the run moves it.
  SistemaFicheiros fs;
  const QString erro = Erro([&] {
    // MoveProcesso on its own refuses the same way, so the check doesn't rest on the plan.
    juntar::MoveProcesso(ligacao, fs, raiz, o, QStringLiteral("00001.0002"), d, QStringLiteral("00023.0003"));
  });
  EXPECT_TRUE(erro.contains(origem) && erro.contains(ocupada)) << erro.toStdString();
  EXPECT_EQ(ProcessosDe(o), QStringList({"00001.0001", "00001.0002"}));
  EXPECT_EQ(Conteudo(origem + QStringLiteral("/doc.txt")), "00001.0002");
}

TEST_F(Juntar, RowsThatFailLeaveTheFolderAndEveryRowWithTheOrigin) {
  const QString o = QStringLiteral("00001"), d = QStringLiteral("00023");
  Cliente(o);
  Cliente(d);
  Processos(o, {"00001.0001"});
  const QString origem = PastaProcesso(o, QStringLiteral("00001.0001"));
  // A second table row for the process, to show it is restored along with the others.
  Executar(ligacao,
           QStringLiteral("insert into agenda (codprocesso, codcliente) values ('00001.0001', '00001')"));
  Documento(o, QStringLiteral("00001.0001"), QStringLiteral("Pendentes\\00001\\00001.0001\\doc.txt"));
  // The ninth statement fails.
  Executar(ligacao, QStringLiteral("insert into inventario (codprocesso) values ('00001.0001')"));
  // The trigger rejects every update of inventario, so the move's statement for that table raises
  // an error.
  Executar(ligacao, QStringLiteral("create trigger falhar before update on inventario for each row "
                                   "signal sqlstate '45000' set message_text = 'disco cheio'"));

  SistemaFicheiros fs;
  EXPECT_FALSE(Erro([&] {
                 juntar::MoveProcesso(ligacao, fs, raiz, o, QStringLiteral("00001.0001"), d,
                                      QStringLiteral("00023.0001"));
               }).isEmpty());
  // All rows return to the origin after the failure: processes, agenda, and the code, client and
  // path of arqdoc.
  EXPECT_EQ(ProcessosDe(o), QStringList({"00001.0001"}));
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, codcliente from agenda")),
            QStringList({"00001.0001|00001"}));
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, codcliente, caminho from arqdoc")),
            QStringList({"00001.0001|00001|Pendentes\\00001\\00001.0001\\doc.txt"}));
  // The folder isn't moved either; the origin keeps doc.txt and no destination folder is made.
  EXPECT_EQ(Conteudo(origem + QStringLiteral("/doc.txt")), "00001.0001");
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00023/00023.0001")));
}

TEST_F(Juntar, QuotesAndLikeCharactersInCodesMatchOnlyThemselves) {
  // A quote in the origin code and LIKE wildcards in the destination code check that codes are
  // bound as values and matched literally.
  const QString o = QStringLiteral("O'Brien"), d = QStringLiteral("5%_");
  Cliente(o);
  Cliente(d);
  Cliente(QStringLiteral("5ab"));
  Processos(o, {"O'Brien.0001"});
  // Read as patterns, "5%_" and "5%_." would take these for the destination's codes.
  Processos(d, {"5%_.0004", "5xy.9999"});
  Processos(QStringLiteral("5ab"), {"5ab.0007"});
  // The folder is found whatever the letter case of its name.
  PastaProcesso(o, QStringLiteral("O'BRIEN.0001"));
  Documento(o, QStringLiteral("O'Brien.0001"), QStringLiteral("Pendentes\\O'Brien\\O'Brien.0001\\a.txt"));

  // The mask holds the quote and selects the origin's only process.
  const auto r = Correr(Parametros(o, d, {}, {}, QStringLiteral("O'Brien.%")));
  ASSERT_EQ(r.movidos, 1);
  // The next code follows 5%_.0004 and ignores 5xy.9999, which a pattern match on "5%_." would
  // have counted as the maximum.
  EXPECT_EQ(ProcessosDe(d), QStringList({"5%_.0004", "5%_.0005", "5xy.9999"}));
  EXPECT_EQ(ProcessosDe(QStringLiteral("5ab")), QStringList({"5ab.0007"}));
  EXPECT_EQ(Conteudo(raiz + QStringLiteral("/5%_/5%_.0005/doc.txt")), "O'BRIEN.0001");
  // The stored path takes the new client segment and the new process segment.
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, codcliente, caminho from arqdoc")),
            QStringList({"5%_.0005|5%_|Pendentes\\5%_\\5%_.0005\\a.txt"}));
}

TEST_F(Juntar, ClientChecksAndCodesThatAreNotFolderNames) {
  Cliente(QStringLiteral("00001"));
  Cliente(QStringLiteral("ABC"));
  Cliente(QStringLiteral(".."));
  const struct {
    const char *origem, *destino, *mensagem;
  } clientes[] = {
      {"", "ABC", "Tem de escolher o cliente origem."},
      {"", "", "Tem de escolher o cliente origem."},
      {"00001", "", "Tem de escolher o cliente destino."},
      {"00001", "00001", "Os dois clientes não podem ser os mesmos."},
      {"abc", "ABC", "Os dois clientes não podem ser os mesmos."},
      {"00001", "99999", "O cliente \"99999\" não existe."},
  };
  for (const auto& c : clientes)
    EXPECT_EQ(Erro([&] {
                juntar::VerificarClientes(ligacao, QString::fromUtf8(c.origem), QString::fromUtf8(c.destino));
              }),
              QString::fromUtf8(c.mensagem));
  // On success, the stored codes are returned: "abc" comes back as "ABC".
  EXPECT_EQ(juntar::VerificarClientes(ligacao, QStringLiteral("abc"), QStringLiteral("00001")),
            std::make_pair(QStringLiteral("ABC"), QStringLiteral("00001")));

  // A code that would leave its folder is refused before anything moves.
  Processos(QStringLiteral("00001"), {"00001.0001", "../x"});
  PastaProcesso(QStringLiteral("00001"), QStringLiteral("00001.0001"));
  EXPECT_EQ(Erro([&] { Correr(Parametros(QStringLiteral("00001"), QStringLiteral("ABC"))); }),
            QStringLiteral("O código \"../x\" não pode ser usado como nome de pasta."));
  EXPECT_EQ(Erro([&] {
              // Here the destination client ".." is refused as a folder name, though only
              // 00001.0001 is selected.
              Correr(Parametros(QStringLiteral("00001"), QStringLiteral(".."), {}, QStringLiteral("0001")));
            }),
            QStringLiteral("O código \"..\" não pode ser usado como nome de pasta."));
  // Neither refused run moved anything; both processes and the folder stay with the origin.
  EXPECT_EQ(ProcessosDe(QStringLiteral("00001")), QStringList({"../x", "00001.0001"}));
  EXPECT_TRUE(QFileInfo::exists(raiz + QStringLiteral("/00001/00001.0001/doc.txt")));
}

TEST_F(Juntar, StoppedRunContinuesWithTheSameSelection) {
  const QString o = QStringLiteral("00001"), d = QStringLiteral("00023");
  Cliente(o);
  Cliente(d);
  // The destination's 0005 makes 0006 the first new code. The final "0003" leaves 0009 out of the
  // selection, so four processes are counted.
  Processos(d, {"00023.0005"});
  Processos(o, {"00001.0001", "00001.0002", "00001.0002 A", "00001.0003", "00001.0009"});
  for (const char* p : {"00001.0001", "00001.0002", "00001.0002 A", "00001.0003"})
    PastaProcesso(o, QString::fromLatin1(p));
  const auto p = Parametros(o, d, {}, QStringLiteral("0003"));
  const QStringList achadosAntes = AchadosVerificacao(ligacao, raiz);

  // A stop asked while 00001.0002 moves waits for its suffix, which shares its base.
  InteracaoTeste i;
  // The stop is asked at the second process. Its suffix "0002 A" still moves after it, as
  // 00023.0007A, and 0003 is left for later.
  i.cancelarAoFimDe = 2;
  SistemaFicheiros fs;
  const auto r = Processar(ligacao, fs, i, p);
  EXPECT_TRUE(r.cancelado);
  EXPECT_EQ(r.movidos, 3);
  EXPECT_EQ(i.progresso, QStringList({"A mover o processo 00001.0001 para 00023.0006 (1 de 4)",
                                      "A mover o processo 00001.0002 para 00023.0007 (2 de 4)",
                                      "A mover o processo 00001.0002 A para 00023.0007A (3 de 4)"}));

  // Before the rest moves, a stop between the folder and the rows: the folder of 00001.0003
  // is already where the plan puts it.
  const auto plano = Plano(p);
  // The plan for the rest continues from 0007 and gives 00001.0003 the code 00023.0008.
  ASSERT_EQ(Pares(plano), QStringList({"00001.0003>00023.0008"}));
  // Moves the folder by hand but leaves the rows, as if a run stopped between the two steps. The
  // next run must take the folder that is already in place.
  SistemaFicheiros().MoverPasta(raiz + QStringLiteral("/00001/00001.0003"),
                                raiz + QStringLiteral("/00023/00023.0008"));
  // A path stored after the folder moved must still be rewritten by the run.
  Documento(o, QStringLiteral("00001.0003"), QStringLiteral("Pendentes\\00001\\00001.0003\\doc.txt"));

  const auto resto = Correr(p);
  EXPECT_FALSE(resto.cancelado);
  EXPECT_EQ(resto.movidos, 1);
  EXPECT_EQ(ProcessosDe(o), QStringList({"00001.0009"}));
  EXPECT_EQ(ProcessosDe(d),
            QStringList({"00023.0005", "00023.0006", "00023.0007", "00023.0007A", "00023.0008"}));
  const struct {
    const char *pasta, *conteudo;
  } pastas[] = {{"00023.0006", "00001.0001"},
                {"00023.0007", "00001.0002"},
                {"00023.0007A", "00001.0002 A"},
                {"00023.0008", "00001.0003"}};
  for (const auto& c : pastas)
    EXPECT_EQ(Conteudo(raiz + QStringLiteral("/00023/") + c.pasta + QStringLiteral("/doc.txt")), c.conteudo);
  // Only this path exists, and it now names the new client and process.
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, caminho from arqdoc")),
            QStringList({"00023.0008|Pendentes\\00023\\00023.0008\\doc.txt"}));
  // The origin keeps only 0009, which lies outside the range, so a run with the same selection
  // moves nothing.
  EXPECT_EQ(Correr(p).movidos, 0);  // nothing left in the selection
  // The interrupted run and its continuation together leave no new verification finding.
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(ligacao, raiz)), "");
}

}  // namespace
}  // namespace tabrivo::teste
