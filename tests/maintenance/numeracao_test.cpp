// The renumbering run: plan, conversion, stops and continuations, on small installations.
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "numeracao_apoio.h"
#include "verificar_apoio.h"

namespace tabrivo::teste::numeracao {
namespace {

using Anterior = ParametrosMudarNumeracao::Anterior;

// Tests compare the questions they record against this text verbatim, newline included, so it must
// match the run's wording exactly; it is asked when a run finds an earlier conversion's table and
// is not told to continue.
const QString kPergunta = QStringLiteral(
    "Já existe uma tabela de conversão de numeração. Pretende continuar a conversão?\n"
    "Se anular vai ser apagada a tabela temporária e será iniciada nova conversão.");
// The single text a complete run leaves; tests expect it alone after a finished run, and no
// message at all after a simulation or a cancelled run.
const QString kTerminado = QStringLiteral("Processamento terminado");

// Clients of the old numbering (two-digit years padded with blanks, sequences that sort
// as text), one client of another scheme, a process whose client is missing, documents
// of every kind, a file named like its process and a folder that belongs to nobody.
const char* const kClientes[] = {"C2005.9",  "C12  .2", "S2005.2", "C98  .1",
                                 "C2005.10", "C05  .3", "X2005.1"};
// Process code paired with its client's code. The client "C2003.4" of "2003.1" is not in
// kClientes, so the run has to create it; "2005.77" belongs to "X2005.1", which the plan leaves
// alone.
const struct {
  const char* processo;
  const char* cliente;
} kProcessos[] = {
    {"2005.9", "C2005.10"},   {"2005.10", "C2005.10"}, {"98  .2", "C2005.10"},
    {"2005.9 A", "C2005.10"}, {"05  .1", "C2005.10"},  {"1999.5", "C2005.10"},
    {"2012.1", "C12  .2"},    {"2003.1", "C2003.4"},   {"2005.77", "X2005.1"},
};

// Fixture that builds small installations with known contents and runs the renumbering on them.
// Its results are compared either to literal tables or to a reference installation converted in
// one pass.
class NumeracaoRun : public NumeracaoTeste {
 protected:
  // Each client gets a clientes row (through Cliente), a contas row, a popups row and a document
  // in its GERAL folder. Each process gets a processes row, an agenda row, a popups row and a
  // document in its own folder. Two extra documents and one file without a record follow. The
  // Pendentes documents therefore number 7 + 9 + 1 = 17, a count the plan test checks.
  static void Montar(Instalacao& i) {
    Ligacao& l = i.ligacao;
    // TipoNumeracao 0 marks the old numbering; the run refuses when it is 1. The digit counts 5
    // and 4 are expected to become the run's 4 and 3.
    Executar(l, QStringLiteral("insert into configescritorio (Nome, TipoNumeracao, DigitosCodCliente, "
                               "DigitosCodProcesso) values ('Escritório', 0, 5, 4)"));
    for (const char* c : kClientes) {
      const QString k = QString::fromUtf8(c);
      Cliente(l, k);
      Executar(l, QStringLiteral("insert into contas (codcliente) values (?)"), {k});
      Executar(l, QStringLiteral("insert into popups (tabela, chave) values ('clientes', ?)"), {k});
      // Stored paths use backslashes and are relative to the document root, starting with the area
      // folder.
      Documento(l, i.raiz, k, QString(), QStringLiteral("Pendentes\\%1\\GERAL\\carta.pdf").arg(k));
    }
    for (const auto& p : kProcessos) {
      const QString k = QString::fromUtf8(p.processo), c = QString::fromUtf8(p.cliente);
      Processo(l, k, c);
      Executar(l, QStringLiteral("insert into agenda (codcliente, codprocesso) values (?, ?)"), {c, k});
      Executar(l, QStringLiteral("insert into popups (tabela, chave) values ('processos', ?)"), {k});
      Documento(l, i.raiz, c, k, QStringLiteral("Pendentes\\%1\\%2\\doc %2.pdf").arg(c, k));
    }
    // A file whose name is the process code itself, so the code appears twice in the stored path.
    Documento(l, i.raiz, QStringLiteral("C2005.10"), QStringLiteral("2005.10"),
              QStringLiteral("Pendentes\\C2005.10\\2005.10\\2005.10.pdf"));
    // An Arquivo path; the plan test expects it to stay exactly as written, since only Pendentes
    // paths are followed.
    Documento(l, i.raiz, QStringLiteral("C2005.10"), QStringLiteral("2005.9"),
              QStringLiteral("Arquivo\\C2005.10\\2005.9\\fora.pdf"));
    // A folder that no client or process names; the run must leave it and its file where they are.
    EscreverFicheiro(i.raiz + QStringLiteral("/Sem dono/leia-me.txt"), "sem dono");
  }

  // Builds and fills one installation. Each call in a test must pass a distinct name, which is why
  // the cases below number them with n++.
  Instalacao& Montada(const QString& nome) {
    Instalacao& i = NovaInstalacao(nome);
    Montar(i);
    return i;
  }

  // Public: the cases of a table reach it through the fixture.
 public:
  // Digit counts are passed as text because the run itself validates them (empty, words and " 6 "
  // are all exercised). Both old-code columns default to campo6, and the tests read the old codes
  // back from campo6.
  ParametrosMudarNumeracao ParametrosDe(const Instalacao& i, const QString& dc = QStringLiteral("4"),
                                        const QString& dp = QStringLiteral("3")) const {
    ParametrosMudarNumeracao p = Parametros(dc, dp, i.raiz);
    p.campoClientes = QStringLiteral("campo6");
    p.campoProcessos = QStringLiteral("campo6");
    return p;
  }

 protected:
  // An installation converted by one uninterrupted run.
  Instalacao& Referencia() {
    // The end state every interrupted, failed or resumed run is compared against, using the
    // default parameters of ParametrosDe.
    Instalacao& i = Montada(QStringLiteral("ref"));
    InteracaoTeste interacao;
    const ResultadoMudarNumeracao r = CorrerNumeracao(i.ligacao, interacao, ParametrosDe(i));
    EXPECT_TRUE(r.terminado);
    return i;
  }

  // Both the database snapshot and the folder tree under raiz must match; an empty difference
  // string means equal.
  static void ExpectIguais(Instalacao& a, Instalacao& b) {
    EXPECT_EQ(DiferencasFoto(FotoBaseDados(a.ligacao), FotoBaseDados(b.ligacao)), "");
    EXPECT_EQ(DiferencasArvore(ArvorePastas(a.raiz), ArvorePastas(b.raiz)), "");
  }

  // Renders plan lines as "old>new" in plan order, so a comparison checks the order as well as the
  // pairs.
  static QStringList Pares(const std::vector<LinhaPlanoNumeracao>& linhas) {
    QStringList r;
    for (const auto& l : linhas) r << l.antigo + QStringLiteral(">") + l.novo;
    return r;
  }
};

// Old client codes are numbered by year (two digits: 0x is 200x, others 19xx) and then by
// the text of their sequence; each client's processes by year and then their text; a
// process without a client gets a placeholder client; other clients keep their codes.
TEST_F(NumeracaoRun, PlanoPorAnoESequencia) {
  // PlanoPorAnoESequencia checks the full result of one run on the standard installation.
  Instalacao& i = Montada(QStringLiteral("a"));
  InteracaoTeste interacao;
  // Findings are taken before the run so that AchadosNovos reports only what the run introduced.
  const QStringList achados = AchadosVerificacao(i.ligacao, i.raiz);
  const ResultadoMudarNumeracao r = CorrerNumeracao(i.ligacao, interacao, ParametrosDe(i));
  ASSERT_TRUE(r.terminado);
  EXPECT_EQ(interacao.Textos(), QStringList{kTerminado});
  // The old client folders stay for "Pastas sem Cliente"; the client that kept its code keeps
  // its process's code too, which the new numbering does not cover, and the check says so.
  EXPECT_EQ(AchadosNovos(achados, AchadosVerificacao(i.ligacao, i.raiz), LerMapa(i.ligacao).clientes.keys()),
            "numeracao|configescritorio / processos|2005.77|1");
  // A fresh installation has no work tables, so the run must not ask whether to continue.
  EXPECT_TRUE(interacao.perguntas.isEmpty());

  // Worked order: year 12 is read as 1912, 98 as 1998, then 2003, then four codes of 2005 ordered
  // by the text of their sequence, "10" < "2" < "3" < "9". That gives C2005.10 0004, S2005.2 0005,
  // C05 .3 0006 and C2005.9 0007. The placeholder C2003.4 takes its year slot. X2005.1 keeps its
  // code, and its campo6 stays NULL.
  EXPECT_EQ(
      LinhasConsulta(i.ligacao, QStringLiteral("select codcliente, campo6, nome from clientes order by 1")),
      (QStringList{"0001|C12  .2|Cliente C12  .2", "0002|C98  .1|Cliente C98  .1",
                   "0003|C2003.4|Cliente Conversão", "0004|C2005.10|Cliente C2005.10",
                   "0005|S2005.2|Cliente S2005.2", "0006|C05  .3|Cliente C05  .3",
                   "0007|C2005.9|Cliente C2005.9", "X2005.1|<NULL>|Cliente X2005.1"}));
  // Client 0004's six processes are ordered by year (1998, 1999, then four of 2005) and then by
  // sequence text, "1" < "10" < "9" < "9 A". Three-digit sequences come from the digit count 3.
  // 2005.77 keeps its code under X2005.1.
  EXPECT_EQ(
      LinhasConsulta(i.ligacao,
                     QStringLiteral("select codprocesso, codcliente, campo6 from processos order by 1")),
      (QStringList{"0001.001|0001|2012.1", "0003.001|0003|2003.1", "0004.001|0004|98  .2",
                   "0004.002|0004|1999.5", "0004.003|0004|05  .1", "0004.004|0004|2005.10",
                   "0004.005|0004|2005.9", "0004.006|0004|2005.9 A", "2005.77|X2005.1|<NULL>"}));
  // After a full run the configuration records the new numbering and the digit counts that were
  // used.
  EXPECT_EQ(
      LinhasConsulta(i.ligacao, QStringLiteral("select TipoNumeracao, DigitosCodCliente, DigitosCodProcesso "
                                               "from configescritorio")),
      QStringList{"1|4|3"});
  // A finished run drops all three work tables.
  for (const char* t : {"tmpcli", "tmppro", "tmpnumeracao"}) EXPECT_FALSE(ExisteTabela(i.ligacao, t)) << t;

  // Every path follows its record and its file is there, with its content.
  const Mapa m = LerMapa(i.ligacao);
  // For every Pendentes path, the file it names must exist, and its content passed through
  // CaminhoConvertido with the run's map must equal the stored path. This ties the moved record
  // and the moved file together.
  QSqlQuery q = Executar(i.ligacao, QStringLiteral("select caminho from arqdoc"));
  int ficheiros = 0;
  while (q.next()) {
    const QString caminho = q.value(0).toString();
    if (!caminho.startsWith(QLatin1String("Pendentes\\"))) continue;
    const QString f =
        i.raiz + QLatin1Char('/') + QString(caminho.mid(10)).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QByteArray original = LerConteudo(f);
    EXPECT_EQ(CaminhoConvertido(QString::fromUtf8(original), m), caminho) << f.toStdString();
    ++ficheiros;
  }
  // 17 is 7 client documents, 9 process documents and the file named like its process. The Arquivo
  // document is skipped by the startsWith test.
  EXPECT_EQ(ficheiros, 17);
  // The Arquivo path keeps its old client and process codes.
  EXPECT_EQ(
      LinhasConsulta(i.ligacao, QStringLiteral("select caminho from arqdoc where caminho like 'Arquivo%'")),
      QStringList{"Arquivo\\C2005.10\\2005.9\\fora.pdf"});
  const Arvore arvore = ArvorePastas(i.raiz);
  // The ownerless file stays, X2005.1's process folder keeps its old names, and the old process
  // folder is not left inside the new client folder 0004.
  EXPECT_TRUE(arvore.contains(QStringLiteral("Sem dono/leia-me.txt")));
  EXPECT_TRUE(arvore.contains(QStringLiteral("X2005.1/2005.77/doc 2005.77.pdf")));
  EXPECT_FALSE(arvore.contains(QStringLiteral("0004/2005.9")));
}

// Digit counts change padding only. "0" means no padding, and " 6 " with blanks is accepted as 6.
TEST_F(NumeracaoRun, DigitosDosNovosCodigos) {
  const struct {
    const char* digitosCliente;
    const char* digitosProcesso;
    std::vector<const char*> clientes;  // new codes, in plan order
    const char* primeiroProcesso;       // the new code of 2012.1
  } casos[] = {
      {"0", "0", {"1", "2", "3", "4", "5", "6", "7"}, "1.1"},
      {"2", "1", {"01", "02", "03", "04", "05", "06", "07"}, "01.1"},
      {" 6 ", "5", {"000001", "000002", "000003", "000004", "000005", "000006", "000007"}, "000001.00001"},
  };
  // n gives each case its own installation name.
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitosCliente);
    Instalacao& i = Montada(QStringLiteral("d%1").arg(n++));
    InteracaoTeste interacao;
    ASSERT_TRUE(CorrerNumeracao(i.ligacao, interacao,
                                ParametrosDe(i, QString::fromUtf8(c.digitosCliente),
                                             QString::fromUtf8(c.digitosProcesso)))
                    .terminado);
    QStringList esperados;
    for (const char* k : c.clientes) esperados << QString::fromUtf8(k);
    esperados << QStringLiteral("X2005.1");
    // "campo6 is null" puts the unconverted X2005.1 last; ordering by length before text keeps
    // unpadded codes like "1".."7" in numeric order.
    EXPECT_EQ(
        LinhasConsulta(i.ligacao, QStringLiteral("select codcliente from clientes order by campo6 is null, "
                                                 "char_length(codcliente), codcliente")),
        esperados);
    // 2012.1 is the first process of the first client in the plan, so its new code shows both
    // widths.
    EXPECT_EQ(LinhasConsulta(i.ligacao,
                             QStringLiteral("select codprocesso from processos where campo6 = '2012.1'")),
              QStringList{QString::fromUtf8(c.primeiroProcesso)});
  }
}

// Refusals before anything changes: digit fields that are not numbers, a numbering that
// is already the new one.
TEST_F(NumeracaoRun, RecusasAntesDeMudarNada) {
  // Refusals before the run changes anything. In the case "4a"/"x" both fields are bad but the
  // client message is expected, so the client field is checked first.
  const struct {
    const char* digitosCliente;
    const char* digitosProcesso;
    int tipoNumeracao;
    const char* mensagem;
  } casos[] = {
      {"", "3", 0, "O número de digitos do cliente tem de ser numérico."},
      {"quatro", "3", 0, "O número de digitos do cliente tem de ser numérico."},
      {"4a", "x", 0, "O número de digitos do cliente tem de ser numérico."},
      {"4", "", 0, "O número de digitos do processo tem de ser numérico."},
      {"4", "três", 0, "O número de digitos do processo tem de ser numérico."},
      {"4", "3", 1, "O tipo de numeração já é a nova numeração."},
  };
  // One installation serves all cases because none of them may change it.
  Instalacao& i = Montada(QStringLiteral("a"));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // Applied before the snapshot so that only the run's own changes would show; the last case
    // sets the new numbering.
    Executar(i.ligacao, QStringLiteral("update configescritorio set TipoNumeracao = ?"), {c.tipoNumeracao});
    const Foto antes = FotoBaseDados(i.ligacao);
    const Arvore arvore = ArvorePastas(i.central);
    InteracaoTeste interacao;
    const ResultadoMudarNumeracao r = CorrerNumeracao(
        i.ligacao, interacao,
        ParametrosDe(i, QString::fromUtf8(c.digitosCliente), QString::fromUtf8(c.digitosProcesso)));
    EXPECT_FALSE(r.terminado);
    // planeado false shows the refusal happens before any plan is made.
    EXPECT_FALSE(r.planeado);
    EXPECT_EQ(interacao.Textos(), QStringList{QString::fromUtf8(c.mensagem)});
    EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");
    EXPECT_EQ(ArvorePastas(i.central), arvore);
  }
}

// The columns that keep the old codes are the chosen ones; "<Escolher>" (none) keeps none.
TEST_F(NumeracaoRun, CodigosAntigosNosCamposEscolhidos) {
  // An empty column name means no column keeps the old code.
  const struct {
    const char* campoClientes;
    const char* campoProcessos;
  } casos[] = {{"campo6", "campo6"}, {"", ""}, {"campo2", "campo5"}, {"", "campo1"}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.campoClientes) + "/" + c.campoProcessos);
    Instalacao& i = Montada(QStringLiteral("c%1").arg(n++));
    ParametrosMudarNumeracao p = ParametrosDe(i);
    p.campoClientes = QString::fromUtf8(c.campoClientes);
    p.campoProcessos = QString::fromUtf8(c.campoProcessos);
    InteracaoTeste interacao;
    ASSERT_TRUE(CorrerNumeracao(i.ligacao, interacao, p).terminado);
    for (const QString& tabela : {QStringLiteral("clientes"), QStringLiteral("processos")}) {
      const QString escolhido = tabela == QLatin1String("clientes") ? p.campoClientes : p.campoProcessos;
      const QString codigo =
          tabela == QLatin1String("clientes") ? QStringLiteral("codcliente") : QStringLiteral("codprocesso");
      // campo1..campo6 are all checked: only the chosen column holds the old code and every other
      // one stays NULL. This relies on Montar leaving those columns NULL.
      for (int k = 1; k <= 6; ++k) {
        const QString campo = QStringLiteral("campo%1").arg(k);
        const QString sql = QStringLiteral("select %1 from %2 where %3 = ?").arg(campo, tabela, codigo);
        // 0004 and 0004.004 are the new codes of C2005.10 and 2005.10 with the default digits, as
        // the plan test shows.
        const QString novo =
            tabela == QLatin1String("clientes") ? QStringLiteral("0004") : QStringLiteral("0004.004");
        const QString antigo =
            tabela == QLatin1String("clientes") ? QStringLiteral("C2005.10") : QStringLiteral("2005.10");
        EXPECT_EQ(LinhasConsulta(i.ligacao, sql, {novo}),
                  QStringList{campo == escolhido ? antigo : QStringLiteral("<NULL>")})
            << tabela.toStdString() << "." << campo.toStdString();
      }
    }
  }

  // A column name that carries backticks and a second assignment must make the run throw
  // ErroTabrivo without changing any row.
  Instalacao& i = Montada(QStringLiteral("x"));
  const Foto antes = FotoBaseDados(i.ligacao);
  ParametrosMudarNumeracao p = ParametrosDe(i);
  p.campoClientes = QStringLiteral("campo6`, nome = `nome");
  InteracaoTeste interacao;
  EXPECT_THROW(CorrerNumeracao(i.ligacao, interacao, p), ErroTabrivo);
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");
}

// A new code never takes a code that a record outside the plan holds (compared as the
// database compares codes: trailing blanks ignored).
TEST_F(NumeracaoRun, ContadorSaltaCodigosOcupados) {
  // ContadorSaltaCodigosOcupados builds its own installation with occupied codes rather than the
  // standard one.
  Instalacao& i = NovaInstalacao(QStringLiteral("a"));
  for (const char* c : {"0002", "0003 ", "x1", "C2001.1", "C2001.2", "C2001.3"})
    Cliente(i.ligacao, QString::fromUtf8(c));
  Processo(i.ligacao, QStringLiteral("0002.001"), QStringLiteral("0002"));
  // x1 is not an old code, so this process keeps 0001.001 and the counter for client 0001 must
  // skip it.
  Processo(i.ligacao, QStringLiteral("0001.001"), QStringLiteral("x1"));  // left by an earlier conversion
  for (const char* p : {"2001.1", "2001.2"})
    Processo(i.ligacao, QString::fromUtf8(p), QStringLiteral("C2001.1"));
  Processo(i.ligacao, QStringLiteral("2001.3"), QStringLiteral("C2001.2"));

  InteracaoTeste interacao;
  ParametrosMudarNumeracao p = ParametrosDe(i);
  // A simulation is run first to read the plan; the same parameters then run for real at the end.
  p.simular = true;
  const ResultadoMudarNumeracao plano = CorrerNumeracao(i.ligacao, interacao, p);
  // Worked trace: C2001.1 takes 0001; 0002 is taken and "0003 " equals 0003 once trailing blanks
  // are ignored, so C2001.2 takes 0004 and C2001.3 takes 0005.
  EXPECT_EQ(Pares(plano.plano.clientes), (QStringList{"C2001.1>0001", "C2001.2>0004", "C2001.3>0005"}));
  // Under 0001 the sequence 001 is held by x1's process, so the two processes of C2001.1 take 002
  // and 003. C2001.3 has no processes.
  EXPECT_EQ(Pares(plano.plano.processos),
            (QStringList{"2001.1>0001.002", "2001.2>0001.003", "2001.3>0004.001"}));

  p.simular = false;
  ASSERT_TRUE(CorrerNumeracao(i.ligacao, interacao, p).terminado);
  EXPECT_EQ(
      LinhasConsulta(i.ligacao, QStringLiteral("select codcliente, codprocesso from processos order by 2")),
      (QStringList{"x1|0001.001", "0001|0001.002", "0001|0001.003", "0002|0002.001", "0004|0004.001"}));
}

// A simulation reports the plan and changes nothing: not a row, not a folder, no table.
TEST_F(NumeracaoRun, SimularNaoMudaNada) {
  // SimularNaoMudaNada runs a simulation on the standard installation and checks that nothing
  // changed.
  Instalacao& i = Montada(QStringLiteral("a"));
  const Foto antes = FotoBaseDados(i.ligacao);
  const Arvore arvore = ArvorePastas(i.central);
  ParametrosMudarNumeracao p = ParametrosDe(i);
  p.simular = true;
  InteracaoTeste interacao;
  const ResultadoMudarNumeracao r = CorrerNumeracao(i.ligacao, interacao, p);
  EXPECT_TRUE(r.planeado);
  EXPECT_FALSE(r.terminado);
  // A simulation shows no message, not even kTerminado.
  EXPECT_TRUE(interacao.mensagens.isEmpty());
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");
  EXPECT_EQ(ArvorePastas(i.central), arvore);

  EXPECT_EQ(Pares(r.plano.clientes),
            (QStringList{"C12  .2>0001", "C98  .1>0002", "C2003.4>0003", "C2005.10>0004", "S2005.2>0005",
                         "C05  .3>0006", "C2005.9>0007"}));
  EXPECT_EQ(Pares(r.plano.processos),
            (QStringList{"2012.1>0001.001", "2003.1>0003.001", "98  .2>0004.001", "1999.5>0004.002",
                         "05  .1>0004.003", "2005.10>0004.004", "2005.9>0004.005", "2005.9 A>0004.006"}));
  QMap<QString, qint64> linhas;
  for (const auto& [campo, n] : r.plano.linhas) linhas[campo] = n;
  // Six rows, not seven: the plan has seven clients, but the placeholder C2003.4 gets its row only
  // during a real run.
  EXPECT_EQ(linhas.value(QStringLiteral("clientes.codcliente")), 6);  // the placeholder does not exist yet
  // The nine processes minus 2005.77, which is outside the plan.
  EXPECT_EQ(linhas.value(QStringLiteral("processos.codprocesso")), 8);
  EXPECT_EQ(linhas.value(QStringLiteral("processos.codcliente")), 8);
  EXPECT_EQ(linhas.value(QStringLiteral("agenda.codprocesso")), 8);
  // 6 client keys plus 8 process keys; the X2005.1 and 2005.77 keys are not counted.
  EXPECT_EQ(linhas.value(QStringLiteral("popups.chave")), 14);
  // The 17 Pendentes paths minus the two under X2005.1; the Arquivo path is not counted.
  EXPECT_EQ(linhas.value(QStringLiteral("arqdoc.caminho")), 15);
  EXPECT_EQ(linhas.value(QStringLiteral("contasc.codprocesso")), 0);
  // One folder per planned process and one per planned client, the placeholder included since its
  // folder exists on disk.
  EXPECT_EQ(r.plano.pastas.size(), 8 + 7);

  // The run then does what the simulation said.
  p.simular = false;
  ASSERT_TRUE(CorrerNumeracao(i.ligacao, interacao, p).terminado);
  const Mapa m = LerMapa(i.ligacao);
  // The real run must apply exactly the mapping the simulation reported.
  for (const auto& l : r.plano.clientes) EXPECT_EQ(m.clientes.value(l.antigo), l.novo);
  for (const auto& l : r.plano.processos) EXPECT_EQ(m.processos.value(l.antigo), l.novo);
}

// "Cancelar" stops after the current code; answering Yes to the question continues where
// it stopped, and the end is that of an uninterrupted run.
TEST_F(NumeracaoRun, CancelarEContinuarDaOMesmoFim) {
  Instalacao& ref = Referencia();
  // tabelas is the number of catalogued code columns and processos the eight planned processes;
  // the cancel points below are counted from them.
  const int tabelas = static_cast<int>(CatalogoCodigos().size()), processos = 8;
  const struct {
    // The run stops after this many progress reports. The database pass makes tabelas + 1 reports,
    // and each folder pass makes one report per code plus one at its end. So tabelas + processos +
    // 5 is the whole database pass, all 8 processes and their end, then 3 clients, leaving 4.
    int cancelarAoFimDe;  // progress reports before "Cancelar"
    int restamProcessos, restamClientes;
  } casos[] = {
      // The database pass reports each table and its end; so does each folder pass.
      {1, processos, 7},                    // during the database pass
      {tabelas + 2, processos - 1, 7},      // after the first process
      {tabelas + 6, processos - 5, 7},      // amid the processes
      {tabelas + processos + 5, 0, 7 - 3},  // amid the clients
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cancelarAoFimDe);
    // Each case starts from its own fresh installation.
    Instalacao& i = Montada(QStringLiteral("c%1").arg(n++));
    InteracaoTeste parar;
    parar.cancelarAoFimDe = c.cancelarAoFimDe;
    const ResultadoMudarNumeracao r1 = CorrerNumeracao(i.ligacao, parar, ParametrosDe(i));
    EXPECT_TRUE(r1.cancelado);
    EXPECT_FALSE(r1.terminado);
    EXPECT_TRUE(parar.mensagens.isEmpty());
    // The work tables mark each code with Convertido; rows still at 0 are what a continuation will
    // do.
    EXPECT_EQ(ObterTotal(i.ligacao, QStringLiteral("count(*)"), QStringLiteral("tmppro"),
                         QStringLiteral("Convertido=0"))
                  .toInt(),
              c.restamProcessos);
    EXPECT_EQ(ObterTotal(i.ligacao, QStringLiteral("count(*)"), QStringLiteral("tmpcli"),
                         QStringLiteral("Convertido=0"))
                  .toInt(),
              c.restamClientes);

    // The plan of a continuation is what remains.
    ParametrosMudarNumeracao simular = ParametrosDe(i);
    // Continuar in the parameters skips the question, so the simulation needs no answers.
    simular.simular = true;
    simular.anterior = Anterior::Continuar;
    InteracaoTeste nada;
    const ResultadoMudarNumeracao s = CorrerNumeracao(i.ligacao, nada, simular);
    EXPECT_TRUE(s.plano.continuacao);
    EXPECT_EQ(static_cast<int>(s.plano.processos.size()), c.restamProcessos);
    EXPECT_EQ(static_cast<int>(s.plano.clientes.size()), c.restamClientes);

    InteracaoTeste continuar;
    continuar.respostas = {Resposta::Sim};
    // Without Continuar in the parameters the run finds the work tables and asks; the Yes answer
    // resumes.
    const ResultadoMudarNumeracao r2 = CorrerNumeracao(i.ligacao, continuar, ParametrosDe(i));
    EXPECT_TRUE(r2.terminado);
    EXPECT_EQ(continuar.perguntas, QStringList{kPergunta});
    EXPECT_EQ(continuar.Textos(), QStringList{kTerminado});
    ExpectIguais(i, ref);
  }
}

// ProgressoDizOCodigoEQuantosFaltam checks the progress texts of one full run.
TEST_F(NumeracaoRun, ProgressoDizOCodigoEQuantosFaltam) {
  Instalacao& i = Montada(QStringLiteral("a"));
  InteracaoTeste interacao;
  ASSERT_TRUE(CorrerNumeracao(i.ligacao, interacao, ParametrosDe(i)).terminado);
  // Processes are reported before clients, in plan order, with "k de n" counted within each pass:
  // 2012.1 is first of 8 and C2005.9 last of 7.
  EXPECT_TRUE(
      interacao.progresso.contains(QStringLiteral("A mudar o processo 2012.1 para 0001.001 (1 de 8)")))
      << interacao.progresso.join('\n').toStdString();
  EXPECT_TRUE(interacao.progresso.contains(QStringLiteral("A mudar o cliente C2005.9 para 0007 (7 de 7)")))
      << interacao.progresso.join('\n').toStdString();
}

// Once the database part of an interrupted conversion is done, dropping its plan would
// leave the folders under old names with nothing to find them by: No is refused, Cancel
// stops, and the conversion can still be continued.
TEST_F(NumeracaoRun, RecomecarRecusadoDepoisDaBaseDados) {
  Instalacao& ref = Referencia();
  Instalacao& i = Montada(QStringLiteral("a"));
  InteracaoTeste parar;
  // tabelas + 3 reports is past the database pass's end report and two codes into the process
  // folder pass.
  parar.cancelarAoFimDe = static_cast<int>(CatalogoCodigos().size()) + 3;
  ASSERT_TRUE(CorrerNumeracao(i.ligacao, parar, ParametrosDe(i)).cancelado);
  const Foto antes = FotoBaseDados(i.ligacao);
  const Arvore arvore = ArvorePastas(i.central);

  // No and Cancel must both leave everything as it was. No also shows one text, its refusal, and
  // Cancel shows none.
  for (const Resposta resposta : {Resposta::Nao, Resposta::Cancelar}) {
    InteracaoTeste interacao;
    interacao.respostas = {resposta};
    const ResultadoMudarNumeracao r = CorrerNumeracao(i.ligacao, interacao, ParametrosDe(i));
    EXPECT_FALSE(r.terminado);
    EXPECT_FALSE(r.planeado);
    EXPECT_EQ(interacao.perguntas, QStringList{kPergunta});
    EXPECT_EQ(interacao.Textos().size(), resposta == Resposta::Nao ? 1 : 0);
    EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");
    EXPECT_EQ(ArvorePastas(i.central), arvore);
  }
  // Continuing explicitly still works after the refusals and reaches the reference end without
  // asking.
  ParametrosMudarNumeracao p = ParametrosDe(i);
  p.anterior = Anterior::Continuar;
  InteracaoTeste interacao;
  ASSERT_TRUE(CorrerNumeracao(i.ligacao, interacao, p).terminado);
  EXPECT_TRUE(interacao.perguntas.isEmpty());
  ExpectIguais(i, ref);
}

// The codes of an interrupted conversion have the widths of its plan: a continuation with
// other digit counts is refused with nothing changed (it would record widths that no code
// has), on the command line as in the engine; the same counts finish it. A digit count
// that is not a number is a usage error, also for a simulation.
TEST_F(NumeracaoRun, ContinuarComOutrosDigitosRecusado) {
  // ContinuarComOutrosDigitosRecusado interrupts a run after its database pass and then tries to
  // continue it with other digits.
  Instalacao& ref = Referencia();
  Instalacao& i = Montada(QStringLiteral("a"));
  InteracaoTeste parar;
  parar.cancelarAoFimDe = static_cast<int>(CatalogoCodigos().size()) + 3;
  ASSERT_TRUE(CorrerNumeracao(i.ligacao, parar, ParametrosDe(i)).cancelado);
  const Foto antes = FotoBaseDados(i.ligacao);
  const Arvore arvore = ArvorePastas(i.central);

  for (const bool simular : {true, false}) {
    // 5 client digits against a plan made with 4; both a simulation and a real run must refuse
    // with the same text.
    ParametrosMudarNumeracao p = ParametrosDe(i, QStringLiteral("5"), QStringLiteral("3"));
    p.anterior = Anterior::Continuar;
    p.simular = simular;
    InteracaoTeste interacao;
    const ResultadoMudarNumeracao r = CorrerNumeracao(i.ligacao, interacao, p);
    EXPECT_FALSE(r.terminado);
    EXPECT_EQ(interacao.Textos(),
              QStringList{QStringLiteral("A conversão interrompida foi planeada com 4 dígitos de cliente e 3 de "
                                         "processo. Continue-a com os mesmos dígitos.")});
    EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");
    EXPECT_EQ(ArvorePastas(i.central), arvore);
  }
  // The same rule checked through the command line: process digits 4 against the plan's 3 exit
  // with code 1 and the message on the error stream.
  Pronta cli = Preparar(i);
  const ResultadoProcesso recusada =
      cli.Correr({QStringLiteral("mudar-numeracao"), QStringLiteral("--digitos-cliente"), QStringLiteral("4"),
                  QStringLiteral("--digitos-processo"), QStringLiteral("4"), QStringLiteral("--continuar")});
  EXPECT_EQ(recusada.codigo, 1) << Relatorio(recusada);
  EXPECT_TRUE(recusada.erros.contains(QStringLiteral("Continue-a com os mesmos dígitos."))) << Relatorio(recusada);
  // Digit values that are not plain numbers, "-1" included, exit with usage code 2 even when only
  // simulating.
  for (const char* digitos : {"x", "-1", "4a", ""}) {
    const ResultadoProcesso uso =
        cli.Correr({QStringLiteral("mudar-numeracao"), QStringLiteral("--digitos-cliente"),
                    QString::fromLatin1(digitos), QStringLiteral("--digitos-processo"), QStringLiteral("3"),
                    QStringLiteral("--simular")});
    EXPECT_EQ(uso.codigo, 2) << digitos << Relatorio(uso);
  }
  // None of the command-line attempts may change the database.
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");

  // With the plan's own digits the continuation finishes at the reference end.
  ParametrosMudarNumeracao p = ParametrosDe(i);
  p.anterior = Anterior::Continuar;
  InteracaoTeste interacao;
  ASSERT_TRUE(CorrerNumeracao(i.ligacao, interacao, p).terminado);
  ExpectIguais(i, ref);
}

// An error in the database pass undoes the whole pass; the conversion then continues
// (Yes) or starts again (No) to the same end.
TEST_F(NumeracaoRun, ErroNaPassagemDaBaseDadosNaoDeixaMeiasMudancas) {
  // ErroNaPassagemDaBaseDadosNaoDeixaMeiasMudancas makes the database pass fail partway and then
  // finishes the conversion both ways.
  Instalacao& ref = Referencia();
  int n = 0;
  for (const Resposta resposta : {Resposta::Sim, Resposta::Nao}) {
    SCOPED_TRACE(resposta == Resposta::Sim ? "continuar" : "recomecar");
    Instalacao& i = Montada(QStringLiteral("e%1").arg(n++));
    // logs comes late in the pass, after most tables were already rewritten.
    Executar(i.ligacao, QStringLiteral("insert into logs (codcliente) values ('C12  .2')"));
    // Any update to logs fails with SQLSTATE 45000 and the given text, which the run must pass on
    // in ErroTabrivo.
    Executar(i.ligacao, QStringLiteral("create trigger falhar before update on logs for each row "
                                       "signal sqlstate '45000' set message_text = 'disco cheio'"));
    const Foto antes = FotoBaseDados(i.ligacao);
    const Arvore arvore = ArvorePastas(i.central);
    InteracaoTeste interacao;
    try {
      CorrerNumeracao(i.ligacao, interacao, ParametrosDe(i));
      ADD_FAILURE() << "no error";
    } catch (const ErroTabrivo& e) {
      EXPECT_TRUE(e.Descricao().contains(QLatin1String("disco cheio"))) << e.Descricao().toStdString();
    }
    // After the failure, the only differences from the snapshot must be the three work tables and
    // the placeholder client C2003.4: the plan survives while every rewritten code is undone.
    Foto depois = FotoBaseDados(i.ligacao);
    // remove returns how many entries the snapshot had under that table name, so 1 means the table
    // exists.
    for (const char* t : {"tmpcli", "tmppro", "tmpnumeracao"})
      EXPECT_EQ(depois.remove(QString::fromUtf8(t)), 1) << t;
    // Column 0 is codcliente and column 1 is the name given to the created client.
    auto& clientes = depois[QStringLiteral("clientes")].linhas;
    const auto marcador = std::find_if(clientes.begin(), clientes.end(),
                                       [](const QStringList& l) { return l[0] == QLatin1String("C2003.4"); });
    ASSERT_NE(marcador, clientes.end());
    EXPECT_EQ((*marcador)[1], QStringLiteral("Cliente Conversão"));
    clientes.erase(marcador);
    EXPECT_EQ(DiferencasFoto(antes, depois), "");
    EXPECT_EQ(ArvorePastas(i.central), arvore);

    // The logs row is removed too, because the reference installation has none.
    Executar(i.ligacao, QStringLiteral("drop trigger falhar"));
    Executar(i.ligacao, QStringLiteral("delete from logs"));
    InteracaoTeste outra;
    outra.respostas = {resposta};
    // Yes continues the stored plan and No plans again; both must reach the reference end.
    EXPECT_TRUE(CorrerNumeracao(i.ligacao, outra, ParametrosDe(i)).terminado);
    ExpectIguais(i, ref);
  }
}

// Work tables that an interrupted run left: the tail of a finished run (tmppro or
// tmpnumeracao without tmpcli) must not block a new run; the plan of an earlier version of
// this tool (tmpcli and tmppro only) can be continued.
TEST_F(NumeracaoRun, TabelasDeTrabalhoDeixadasParaTras) {
  // TabelasDeTrabalhoDeixadasParaTras leaves work tables of various kinds behind and expects a
  // normal finish.
  Instalacao& ref = Referencia();
  const struct {
    const char* nome;
    std::function<void(NumeracaoRun&, Instalacao&)> preparar;
    // Answers given to the run; the first two cases give none, so they expect no question to be
    // asked.
    QList<Resposta> respostas;
  } casos[] = {
      {"sobra tmppro",
       [](NumeracaoRun&, Instalacao& i) {
         // A lone tmppro, with no tmpcli, has to be treated as leftover rather than as a plan to
         // continue.
         Executar(i.ligacao,
                  QStringLiteral("create table tmppro (codprocesso1 varchar(50), Convertido int)"));
       },
       {}},
      {"sobra tmpnumeracao",
       [](NumeracaoRun&, Instalacao& i) {
         // A lone tmpnumeracao row marking the database step done, again without tmpcli.
         Executar(i.ligacao, QStringLiteral("create table tmpnumeracao (passo varchar(20), feito int)"));
         Executar(i.ligacao, QStringLiteral("insert into tmpnumeracao values ('bd', 1)"));
       },
       {}},
      {"plano de outra versão",
       [](NumeracaoRun& t, Instalacao& i) {
         // A simulation supplies the plan, which is then stored in the two-table layout with the
         // placeholder client inserted first.
         ParametrosMudarNumeracao p = t.ParametrosDe(i);
         p.simular = true;
         InteracaoTeste nada;
         const ResultadoMudarNumeracao s = CorrerNumeracao(i.ligacao, nada, p);
         Executar(i.ligacao,
                  QStringLiteral("create table tmpcli (codcliente1 varchar(50) default '',codcliente2 "
                                 "varchar(50) default '', Convertido int default 0)"));
         Executar(i.ligacao,
                  QStringLiteral("create table tmppro (codcliente1 varchar(50) default '',codcliente2 "
                                 "varchar(50) default '',codprocesso1 varchar(50) default '',"
                                 "codprocesso2 varchar(50) default '', Convertido int default 0)"));
         Executar(i.ligacao, QStringLiteral("create index idx_tmpcli_codcliente1 on tmpcli (codcliente1)"));
         Executar(i.ligacao, QStringLiteral("create index idx_tmpcli_codprocesso1 on tmppro (codprocesso1)"));
         // Every process client missing from clientes is created with the same name the plan test
         // expects for the placeholder.
         Executar(i.ligacao,
                  QStringLiteral("insert into clientes (codcliente, nome, historico,iva,vh) select "
                                 "distinct codcliente,'Cliente Conversão', false,23,0 from processos "
                                 "where not codcliente in (select codcliente from clientes)"));
         for (const auto& l : s.plano.clientes)
           Executar(i.ligacao, QStringLiteral("insert into tmpcli (codcliente1,codcliente2) values (?, ?)"),
                    {l.antigo, l.novo});
         for (const auto& l : s.plano.processos)
           Executar(i.ligacao,
                    QStringLiteral("insert into tmppro (codcliente1,codcliente2,codprocesso1,codprocesso2) "
                                   "values (?, ?, ?, ?)"),
                    {l.clienteAntigo, l.clienteNovo, l.antigo, l.novo});
       },
       {Resposta::Sim}},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Instalacao& i = Montada(QStringLiteral("t%1").arg(n++));
    // The fixture is passed in because the third case needs ParametrosDe.
    c.preparar(*this, i);
    InteracaoTeste interacao;
    interacao.respostas = c.respostas;
    // Each case must finish at the reference end with only kTerminado shown.
    EXPECT_TRUE(CorrerNumeracao(i.ligacao, interacao, ParametrosDe(i)).terminado);
    EXPECT_EQ(interacao.Textos(), QStringList{kTerminado});
    ExpectIguais(i, ref);
  }
}

// A code that cannot be a folder name no longer stops the whole run: it is converted in the
// database, its folder step is skipped and reported, and nothing is written outside the
// document tree.
TEST_F(NumeracaoRun, CodigoQueNaoServeDePastaSoSaltaAPasta) {
  // CodigoQueNaoServeDePastaSoSaltaAPasta adds one client and one process whose codes cannot be
  // folder names.
  const struct {
    const char* cliente;
    const char* processo;
    QStringList ignorados;
  } casos[] = {{"C2001/x", "2001.1", {"2001.1", "C2001/x"}},  // a process folder lives in its client's
               {"C2001.1", "2001\\1", {"2001\\1"}},
               {"C2001.1", "..", {".."}},
               {"C2001.1", "../../fora", {"../../fora"}}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.processo);
    Instalacao& i = Montada(QStringLiteral("m%1").arg(n++));
    Cliente(i.ligacao, QString::fromUtf8(c.cliente));
    Processo(i.ligacao, QString::fromUtf8(c.processo), QString::fromUtf8(c.cliente));
    // The tree of central's parent is taken so that anything created beside or above central can
    // be detected.
    const Arvore fora = ArvorePastas(QFileInfo(i.central).absolutePath());
    InteracaoTeste interacao;
    const ResultadoMudarNumeracao r = CorrerNumeracao(i.ligacao, interacao, ParametrosDe(i));
    EXPECT_TRUE(r.terminado);
    EXPECT_EQ(r.pastasIgnoradas, c.ignorados);
    // Two texts, the first naming the last skipped code.
    EXPECT_EQ(interacao.Textos().size(), 2);
    EXPECT_TRUE(interacao.Textos().value(0).contains(c.ignorados.last())) << interacao.Textos().join('\n').toStdString();
    // The database conversion still happens: no client keeps a code starting with C2001.
    EXPECT_EQ(ObterTotal(i.ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes"),
                         QStringLiteral("codcliente like 'C2001%'"))
                  .toInt(),
              0);
    // The process keeps its old code in campo6 exactly once.
    EXPECT_EQ(ObterTotal(i.ligacao, QStringLiteral("count(*)"), QStringLiteral("processos"), QStringLiteral("campo6 = ?"),
                         {QString::fromUtf8(c.processo)})
                  .toInt(),
              1);
    // Outside the central folder, nothing new.
    const Arvore depois = ArvorePastas(QFileInfo(i.central).absolutePath());
    // Every entry outside central's own subtree must have existed before the run.
    for (auto it = depois.cbegin(); it != depois.cend(); ++it) {
      if (!it.key().startsWith(QFileInfo(i.central).fileName() + QLatin1Char('/'))) {
        EXPECT_TRUE(fora.contains(it.key())) << it.key().toStdString();
      }
    }
  }
}

// A folder that already holds a new code is named and refused before anything changes; it
// is never merged into.
TEST_F(NumeracaoRun, DestinoJaExistenteRecusadoAntes) {
  // DestinoJaExistenteRecusadoAntes places a folder at the name a new code will need.
  const struct {
    const char* pasta;  // under the document root
    const char* nome;   // what the message names
  } casos[] = {{"0003/leia-me.txt", "0003"}, {"C2005.10/0004.002/x.txt", "0004.002"}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pasta);
    Instalacao& i = Montada(QStringLiteral("d%1").arg(n++));
    EscreverFicheiro(i.raiz + QLatin1Char('/') + QString::fromUtf8(c.pasta), "outro");
    const Foto antes = FotoBaseDados(i.ligacao);
    const Arvore arvore = ArvorePastas(i.central);
    // Both a simulation and a real run must throw, naming the folder.
    for (const bool simular : {true, false}) {
      ParametrosMudarNumeracao p = ParametrosDe(i);
      p.simular = simular;
      InteracaoTeste interacao;
      try {
        CorrerNumeracao(i.ligacao, interacao, p);
        ADD_FAILURE() << "not refused";
      } catch (const ErroTabrivo& e) {
        EXPECT_TRUE(e.Descricao().contains(QString::fromUtf8(c.nome))) << e.Descricao().toStdString();
      }
      EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(i.ligacao)), "");
      EXPECT_EQ(ArvorePastas(i.central), arvore);
      // No tmpcli means the refusal comes before any plan is stored.
      EXPECT_FALSE(ExisteTabela(i.ligacao, QStringLiteral("tmpcli")));
    }
  }
}

// Servers and schemas that the product may have: a session that takes backslashes
// literally, code columns of other collations and character sets than clientes.
TEST_F(NumeracaoRun, OutrasDefinicoesDoServidorEDoEsquema) {
  // OutrasDefinicoesDoServidorEDoEsquema changes server or schema settings before running and
  // expects the reference result.
  Instalacao& ref = Referencia();
  const struct {
    const char* nome;
    std::vector<const char*> sql;
  } casos[] = {
      {"barra invertida literal",
       {"set session sql_mode = concat(@@session.sql_mode, ',NO_BACKSLASH_ESCAPES')"}},
      {"colações",
       {"alter table agenda modify codcliente varchar(50) collate utf8mb4_unicode_ci, "
        "modify codprocesso varchar(50) collate utf8mb4_bin",
        "alter table arqdoc modify caminho varchar(500) collate utf8mb4_unicode_ci",
        "alter table popups modify chave varchar(50) character set latin1",
        "alter table contas modify codcliente varchar(50) character set utf8mb3 collate utf8mb3_unicode_ci"}},
      {"códigos em utf8mb4_unicode_ci",
       {"alter table clientes modify codcliente varchar(50) collate utf8mb4_unicode_ci not null",
        "alter table processos modify codprocesso varchar(50) collate utf8mb4_unicode_ci not null, "
        "modify codcliente varchar(50) collate utf8mb4_unicode_ci"}},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Instalacao& i = Montada(QStringLiteral("s%1").arg(n++));
    // Session and schema changes are applied before the simulation, so both runs see them.
    for (const char* sql : c.sql) Executar(i.ligacao, QString::fromUtf8(sql));
    ParametrosMudarNumeracao p = ParametrosDe(i);
    p.simular = true;
    InteracaoTeste interacao;
    const ResultadoMudarNumeracao s = CorrerNumeracao(i.ligacao, interacao, p);
    QMap<QString, qint64> linhas;
    for (const auto& [campo, k] : s.plano.linhas) linhas[campo] = k;
    // These counts are the same as the default schema gives in SimularNaoMudaNada.
    EXPECT_EQ(linhas.value(QStringLiteral("arqdoc.caminho")), 15);
    EXPECT_EQ(linhas.value(QStringLiteral("agenda.codprocesso")), 8);
    p.simular = false;
    EXPECT_TRUE(CorrerNumeracao(i.ligacao, interacao, p).terminado);
    ExpectIguais(i, ref);
  }
}

}  // namespace
}  // namespace tabrivo::teste::numeracao
