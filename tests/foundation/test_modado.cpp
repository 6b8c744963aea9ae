// Data-access routines against the real test server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "foundation/ModoSqlServidor.h"
#include "foundation/modADO.h"
#include "support/BaseDadosTeste.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// Before each test, creates Pessoas (a ten-character key and a nullable age) and vazia, which
// stays empty. If the base setup failed fatally, it returns at once so no statement runs without a
// connection.
class AcessoDados : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }
  void SetUp() override {
    BaseDadosTeste::SetUp();
    if (HasFatalFailure()) return;
    Executar(ligacao,
             QStringLiteral("create table Pessoas (codigo varchar(10) primary key, nome varchar(50), "
                            "idade int null)"));
    Executar(ligacao, QStringLiteral("create table vazia (n int)"));
  }
  // Binds all three values; the default idade is a null QVariant, which is stored as SQL NULL.
  void Inserir(const QString& codigo, const QString& nome, const QVariant& idade = QVariant()) {
    Executar(ligacao, QStringLiteral("insert into Pessoas values (?, ?, ?)"), {codigo, nome, idade});
  }
};

}  // namespace

TEST_F(AcessoDados, ConnectionErrorsCarryTheDriversDescription) {
  clsLigacaoBD d = definicoes;
  d.setPassword(QStringLiteral("errada"));
  try {
    AbrirLigacao(d);
    FAIL();
  } catch (const ErroTabrivo& e) {
    EXPECT_TRUE(e.Descricao().contains(QStringLiteral("Access denied"))) << e.what();
  }
  try {
    AbrirLigacao(definicoes, QStringLiteral("nao_existe_bd_xyz"));
    FAIL();
  } catch (const ErroTabrivo& e) {
    EXPECT_TRUE(e.Descricao().contains(QStringLiteral("nao_existe_bd_xyz"))) << e.what();
  }
  // An empty port becomes 3306, and the caller sees it.
  QString porta;
  try {
    AbrirLigacao(QStringLiteral("127.0.0.2"), basedados, definicoes.Utilizador(), definicoes.Password(),
                 porta);
  } catch (const ErroTabrivo&) {
  }
  EXPECT_EQ(porta, QStringLiteral("3306"));
  QString texto = QStringLiteral("abc");
  EXPECT_THROW(AbrirLigacao(definicoes.Servidor(), basedados, definicoes.Utilizador(), QString(), texto),
               ErroTabrivo);
}

TEST_F(AcessoDados, PasswordWithSeparatorsConnects) {
  const QString utilizador = QStringLiteral("tpw_%1").arg(QCoreApplication::applicationPid());
  const QString password = QStringLiteral("a;b}=c'd\"e PWD=x;");
  const QString conta = CitarTexto(ligacao, utilizador) + QStringLiteral("@'%'");
  EXPECT_EQ(CitarTexto(ligacao, QStringLiteral("a'b\\")), QStringLiteral("'a''b\\\\'"));
  Executar(ligacao, QStringLiteral("drop user if exists ") + conta);
  Executar(ligacao, QStringLiteral("create user ") + conta + QStringLiteral(" identified by ") +
                        CitarTexto(ligacao, password));
  Executar(ligacao,
           QStringLiteral("grant select on ") + CitarNome(basedados) + QStringLiteral(".* to ") + conta);
  {
    QString porta = definicoes.Porta();
    Ligacao outra = AbrirLigacao(definicoes.Servidor(), basedados, utilizador, password, porta);
    EXPECT_TRUE(outra.aberta());
    EXPECT_EQ(ObterTotal(outra, QStringLiteral("count(*)"), QStringLiteral("vazia")).toInt(), 0);
    // FecharLigacao answers true, and the connection then reports itself closed.
    EXPECT_TRUE(FecharLigacao(outra));
    EXPECT_FALSE(outra.aberta());
  }
  Executar(ligacao, QStringLiteral("drop user ") + conta);
}

// Database, table and column lookups ignore case. ExisteTabela looks only in the connection's own
// database, so the system table "user" is absent. NomeCampo returns the stored name in backticks
// and raises for the injection-shaped name, which matches no column. CitarNome doubles backticks.
TEST_F(AcessoDados, SchemaQuestions) {
  EXPECT_TRUE(ExisteBaseDados(ligacao, basedados.toUpper()));
  EXPECT_FALSE(ExisteBaseDados(ligacao, basedados + QStringLiteral("x")));
  EXPECT_TRUE(ExisteTabela(ligacao, QStringLiteral("pessoas")));
  EXPECT_TRUE(ExisteTabela(ligacao, QStringLiteral("PESSOAS")));
  EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("user")));  // only the connection's own database
  EXPECT_TRUE(ExisteCampo(ligacao, QStringLiteral("PESSOAS"), QStringLiteral("Nome")));
  EXPECT_FALSE(ExisteCampo(ligacao, QStringLiteral("vazia"), QStringLiteral("nome")));
  EXPECT_EQ(ListarCampos(ligacao, QStringLiteral("pessoas")),
            (QStringList{QStringLiteral("codigo"), QStringLiteral("nome"), QStringLiteral("idade")}));
  EXPECT_TRUE(ExisteNaColeccao({QStringLiteral("Abc"), QStringLiteral("x")}, QStringLiteral("aBC")));
  EXPECT_FALSE(ExisteNaColeccao({}, QStringLiteral("a")));
  EXPECT_EQ(NomeCampo(ligacao, QStringLiteral("pessoas"), QStringLiteral("nome")), QStringLiteral("`nome`"));
  EXPECT_THROW(NomeCampo(ligacao, QStringLiteral("pessoas"), QStringLiteral("nome`; drop table x; --")),
               ErroTabrivo);
  EXPECT_EQ(CitarNome(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
}

// Both results are gathered before MYSQL is dropped, and both leave out system databases. The list
// compares without case, so MYSQL goes too. The combo compares exactly, so it keeps MYSQL, and it
// selects nothing (-1).
TEST_F(AcessoDados, DatabaseListsTreatMysqlByTheirOwnCaseRules) {
  // On a case-sensitive server a database may be called MYSQL: the combo keeps it
  // (exact comparison), the list drops it (case ignored).
  const QString maiusculas = QStringLiteral("MYSQL");
  Executar(ligacao, QStringLiteral("create database if not exists `MYSQL`"));
  const QStringList lista = ListarBasesDados(definicoes);
  const ItensLista combo = PreencherComboBasesDados(ligacao);
  Executar(ligacao, QStringLiteral("drop database if exists `MYSQL`"));
  EXPECT_TRUE(lista.contains(basedados));
  EXPECT_FALSE(lista.contains(maiusculas, Qt::CaseInsensitive));
  EXPECT_FALSE(lista.contains(QStringLiteral("information_schema"), Qt::CaseInsensitive));
  EXPECT_TRUE(combo.itens.contains(basedados));
  EXPECT_FALSE(combo.itens.contains(QStringLiteral("mysql")));
  EXPECT_FALSE(combo.itens.contains(QStringLiteral("information_schema")));
  EXPECT_EQ(combo.seleccionado, -1);
  QSqlQuery lc = Executar(ligacao, QStringLiteral("select @@lower_case_table_names"));
  // MYSQL's presence in the combo is checked only when lower_case_table_names is 0.
  if (lc.next() && lc.value(0).toInt() == 0) {
    EXPECT_TRUE(combo.itens.contains(maiusculas));
  }
}

// PreencherCombo always starts with "<Escolher>" and selects it (index 0) when nothing matches.
// PreencherLista has no such entry and gives -1 when nothing matches. Items join the first two
// columns with "-" ("A1-Ana"), and a single column stands alone. Selection compares the first
// column, and the third column (idade) never shows.
TEST_F(AcessoDados, FillersBuildItemsAndSelection) {
  const QString sql3 = QStringLiteral("select codigo, nome, idade from Pessoas order by codigo");
  EXPECT_EQ(PreencherCombo(ligacao, sql3, QStringLiteral("x")).itens,
            QStringList{QStringLiteral("<Escolher>")});
  EXPECT_EQ(PreencherCombo(ligacao, sql3, QStringLiteral("x")).seleccionado, 0);
  EXPECT_EQ(PreencherLista(ligacao, sql3, QStringLiteral("x")).itens, QStringList());

  Inserir(QStringLiteral("A1"), QStringLiteral("Ana"), 30);
  Inserir(QStringLiteral("B2"), QStringLiteral("O'Neil"));
  const ItensLista tres = PreencherCombo(ligacao, sql3, QStringLiteral("B2"));
  EXPECT_EQ(tres.itens, (QStringList{QStringLiteral("<Escolher>"), QStringLiteral("A1-Ana"),
                                     QStringLiteral("B2-O'Neil")}));
  EXPECT_EQ(tres.seleccionado, 2);
  const ItensLista um = PreencherCombo(ligacao, QStringLiteral("select nome from Pessoas where nome = ?"),
                                       QStringLiteral("O'Neil"), {QStringLiteral("O'Neil")});
  EXPECT_EQ(um.itens, (QStringList{QStringLiteral("<Escolher>"), QStringLiteral("O'Neil")}));
  EXPECT_EQ(um.seleccionado, 1);
  // Several matches: the last one wins.
  const ItensLista repetidos = PreencherLista(
      ligacao, QStringLiteral("select 'k', codigo from Pessoas order by codigo"), QStringLiteral("k"));
  EXPECT_EQ(repetidos.itens, (QStringList{QStringLiteral("k-A1"), QStringLiteral("k-B2")}));
  EXPECT_EQ(repetidos.seleccionado, 1);
  EXPECT_EQ(PreencherLista(ligacao, sql3, QStringLiteral("zz")).seleccionado, -1);

  // Columns follow table order after "<Escolher>". The wanted name matches without case ("NOME" →
  // index 2), and an empty name selects index 0.
  const ItensLista campos = PreencherComboCampos(ligacao, QStringLiteral("PESSOAS"), QStringLiteral("NOME"));
  EXPECT_EQ(campos.itens, (QStringList{QStringLiteral("<Escolher>"), QStringLiteral("codigo"),
                                       QStringLiteral("nome"), QStringLiteral("idade")}));
  EXPECT_EQ(campos.seleccionado, 2);
  EXPECT_EQ(PreencherComboCampos(ligacao, QStringLiteral("pessoas"), QString()).seleccionado, 0);
}

// NULL becomes 0 from ObterTotal and the empty text from ObterValor, whether it comes from an
// empty table, an empty join or a NULL column. The optional condition takes bound parameters. An
// unknown table raises.
TEST_F(AcessoDados, AggregateReaders) {
  const QString t = QStringLiteral("Pessoas");
  EXPECT_EQ(ObterTotal(ligacao, QStringLiteral("count(*)"), t).toInt(), 0);
  EXPECT_EQ(ObterValor(ligacao, QStringLiteral("max(codigo)"), t), QVariant(QString()));
  EXPECT_EQ(ObterTotal(ligacao, QStringLiteral("max(idade)"), t), QVariant(0));
  EXPECT_EQ(ObterTotal(ligacao, QStringLiteral("idade"), QStringLiteral("vazia v join Pessoas")),
            QVariant(0));
  Inserir(QStringLiteral("A1"), QStringLiteral("Ana"), 30);
  Inserir(QStringLiteral("B2"), QStringLiteral("O'Neil"));
  EXPECT_EQ(ObterTotal(ligacao, QStringLiteral("count(*)"), t).toInt(), 2);
  EXPECT_EQ(ObterValor(ligacao, QStringLiteral("max(codigo)"), t).toString(), QStringLiteral("B2"));
  EXPECT_EQ(ObterTotal(ligacao, QStringLiteral("count(*)"), t, QStringLiteral("nome = ?"),
                       {QStringLiteral("O'Neil")})
                .toInt(),
            1);
  // A Null value: 0 and the empty text.
  EXPECT_EQ(
      ObterTotal(ligacao, QStringLiteral("idade"), t, QStringLiteral("codigo = ?"), {QStringLiteral("B2")}),
      QVariant(0));
  EXPECT_EQ(
      ObterValor(ligacao, QStringLiteral("idade"), t, QStringLiteral("codigo = ?"), {QStringLiteral("B2")}),
      QVariant(QString()));
  EXPECT_EQ(ObterValor(ligacao, QStringLiteral("idade"), t, QStringLiteral("codigo = 'A1'")).toInt(), 30);
  EXPECT_THROW(ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("nao_existe")), ErroTabrivo);
}

// Every connection runs strict whatever the server's global mode: a value too long for its
// column is an error, never a silent truncation, and the rest of the mode is kept.
TEST_F(AcessoDados, SessionsAreStrictOnANonStrictServer) {
  // The three global modes are empty, non-strict with other flags, and already strict. Each
  // session ends with STRICT_ALL_TABLES exactly once and keeps the other flags.
  const struct {
    const char* global;
    QStringList esperado;
  } casos[] = {
      {"", {"STRICT_ALL_TABLES"}},
      {"NO_BACKSLASH_ESCAPES,ANSI_QUOTES", {"ANSI_QUOTES", "NO_BACKSLASH_ESCAPES", "STRICT_ALL_TABLES"}},
      {"STRICT_ALL_TABLES", {"STRICT_ALL_TABLES"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.global);
    Ligacao l = LigacaoDoServidorComo(QString::fromLatin1(c.global), definicoes);
    // The mode text is comma-separated; sorting it makes the check ignore order.
    QStringList modo = ModoSessao(l).split(QLatin1Char(','));
    modo.sort();
    EXPECT_EQ(modo, c.esperado);
    try {
      Executar(l, QStringLiteral("insert into Pessoas (codigo, nome) values (?, ?)"),
               {QStringLiteral("12345678901"), QStringLiteral("longo")});
      ADD_FAILURE() << "a value of 11 characters went into varchar(10)";
    } catch (const ErroTabrivo& e) {
      EXPECT_TRUE(e.Descricao().contains(QStringLiteral("too long"))) << e.what();
    }
    // A count of zero shows that no truncated row was stored.
    QSqlQuery q = Executar(l, QStringLiteral("select count(*) from Pessoas"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
  }
}
