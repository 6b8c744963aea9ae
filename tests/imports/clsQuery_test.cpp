// The row statement builder: how each value is written, the statements it builds, and the
// same statements bound against the real server.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "imports/Decimal.h"
#include "imports/clsQuery.h"
#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {
namespace {

// Codes here: 1 integer, 2 decimal, 3 and 4 text, 5 date, 6 date-time, 7 boolean, 8 time; a null
// gives null under any code, while codes 0 and 9 give empty text for a value.
TEST(clsCampo, RendersEachTypeCode) {
  const struct {
    const char* caso;
    QVariant valor;
    int tipo;
    QString esperado;
  } casos[] = {
      {"null text", QVariant(), 3, "null"},
      {"null integer", QVariant(), 1, "null"},
      {"null of an unknown code", QVariant(), 42, "null"},
      {"empty text is not null", QString(""), 3, "''"},
      {"quotes and backslashes", QStringLiteral("Rua d'Ouro\\"), 3, "'Rua d''Ouro\\\\'"},
      {"long text as text", QStringLiteral("a'b"), 4, "'a''b'"},
      {"text keeps its blanks", QStringLiteral(" x "), 3, "' x '"},
      {"decimal comma", QStringLiteral("1234,5"), 2, "1234.5"},
      {"decimal trimmed", QStringLiteral(" 12.50 "), 2, "12.50"},
      {"integer only trimmed", QStringLiteral(" 1234,5 "), 1, "1234,5"},
      {"integer number", 42, 1, "42"},
      {"exact decimal", QVariant::fromValue(*Decimal::DeTexto("0.125")), 2, "0.125"},
      {"double without noise", 0.1, 2, "0.1"},
      {"boolean true", true, 7, "1"},
      {"boolean false", false, 7, "0"},
      {"number 1", 1, 7, "1"},
      {"number -1", -1, 7, "1"},
      {"number 2", 2, 7, "0"},
      {"date", QDate(2024, 3, 9), 5, "'2024-03-09'"},
      {"date of a date-time", QDateTime(QDate(2024, 3, 9), QTime(13, 4, 5)), 5, "'2024-03-09'"},
      {"date-time", QDateTime(QDate(2024, 3, 9), QTime(13, 4, 5)), 6, "'2024-03-09 13:04:05'"},
      {"time of day", QTime(7, 8, 9), 8, "'07:08:09'"},
      {"unknown code", QStringLiteral("x"), 9, ""},
      {"code 0", 5, 0, ""},
  };
  // A fresh field for each case, so no value carries over from one case to the next.
  for (const auto& c : casos) {
    clsCampo campo;
    campo.SetValor(QStringLiteral("c"), c.valor, c.tipo);
    EXPECT_EQ(campo.toSQL(), c.esperado) << c.caso;
  }
}

TEST(clsQuery, BuildsInsertAndUpdateText) {
  clsQuery q;
  q.tabela(QStringLiteral("clientes"));
  // Keys are kept apart from columns: insert uses only the columns, and update sets the columns
  // and uses the keys for its where clause.
  q.AddChave(QStringLiteral("CodCliente"), QStringLiteral("00012"), 3);
  q.Add(QStringLiteral("CodCliente"), QStringLiteral("00012"), 3);
  q.Add(QStringLiteral("Nome"), QVariant(), 3);
  // A null value is written as the bare word null.
  EXPECT_EQ(q.insert_sql(), "insert into clientes(CodCliente,Nome) values ('00012',null)");
  // Adding Nome again replaces the null value instead of adding a second Nome column.
  q.Add(QStringLiteral("Nome"), QStringLiteral("Exemplo"), 3);
  EXPECT_EQ(q.update_sql(), "update clientes set CodCliente='00012',Nome='Exemplo' where CodCliente='00012'");

  // A later Add replaces the earlier one in its place, with its own letter case.
  clsQuery r;
  r.tabela(QStringLiteral("t"));
  r.Add(QStringLiteral("NOME"), QStringLiteral("a"), 3);
  r.Add(QStringLiteral("Outro"), 1, 1);
  // This Add takes the place of the first one, before Outro, and replaces both the name "NOME" and
  // the value "a".
  r.Add(QStringLiteral("Nome"), QStringLiteral("b"), 3);
  // The column lookup ignores letter case and does not search the key list.
  EXPECT_TRUE(r.Existe_campo(QStringLiteral("nome")));
  EXPECT_FALSE(r.Existe_campo_chave(QStringLiteral("nome")));
  EXPECT_EQ(r.insert_sql(), "insert into t(Nome,Outro) values ('b',1)");
  // No key columns: the text ends in " where ".
  EXPECT_EQ(r.update_sql(), "update t set Nome='b',Outro=1 where ");
  // An unknown type code first: one value fewer than columns.
  clsQuery s;
  s.tabela(QStringLiteral("t"));
  s.Add(QStringLiteral("a"), 1, 99);
  s.Add(QStringLiteral("b"), 2, 1);
  EXPECT_EQ(s.insert_sql(), "insert into t(a,b) values (2)");
}

TEST(clsQuery, BoundFormQuotesNamesAndRefusesAnUpdateWithoutKey) {
  clsQuery q;
  q.tabela(QStringLiteral("clientes"));
  q.AddChave(QStringLiteral("CodCliente"), QStringLiteral("0001"), 3);
  q.Add(QStringLiteral("Nome"), QStringLiteral("x"), 3);
  q.Add(QStringLiteral("Historico"), false, 7);
  // The bound form quotes names in backticks and uses ? for each value; values come in order,
  // first the set columns and then the keys, with false as 0.
  const ComandoLigado u = q.Update();
  EXPECT_EQ(u.sql, "update `clientes` set `Nome`=?,`Historico`=? where `CodCliente`=?");
  EXPECT_EQ(u.valores, (QVariantList{QStringLiteral("x"), 0, QStringLiteral("0001")}));
  clsQuery semChave;
  semChave.tabela(QStringLiteral("t"));
  semChave.Add(QStringLiteral("a"), 1, 1);
  // Without a key the bound update throws instead of building a where clause with nothing in it.
  EXPECT_THROW(semChave.Update(), ErroTabrivo);
}

class clsQueryServidor : public BaseDadosTeste {
 protected:
  // The test below creates its own table on the connection.
  bool ComEsquema() const override { return false; }
};

// What the bound statements write is what the literal text means, including the values the
// text form gets wrong on a server with another backslash mode.
TEST_F(clsQueryServidor, BoundStatementsWriteTheValues) {
  // One column for each type code used by the statement below.
  Executar(ligacao, QStringLiteral("create table t (k varchar(10), txt varchar(50), n int, d decimal(10,3), "
                                   "dt date, b tinyint(1), h time)"));
  clsQuery q;
  q.tabela(QStringLiteral("t"));
  q.AddChave(QStringLiteral("k"), QStringLiteral("a"), 3);
  q.Add(QStringLiteral("k"), QStringLiteral("a"), 3);
  // A quote, a backslash, a semicolon and a comment marker, all of which must arrive as plain
  // text.
  q.Add(QStringLiteral("txt"), QStringLiteral("Rua d'Ouro\\ ; --"), 3);
  // Integer code: the value is trimmed, so the server gets 7.
  q.Add(QStringLiteral("n"), QStringLiteral(" 7 "), 1);
  // Decimal code: the comma becomes a point, and the value is stored as 1234.500 in a
  // decimal(10,3).
  q.Add(QStringLiteral("d"), QStringLiteral("1234,5"), 2);
  // The date code keeps only the date part of 2024-02-29 23:59.
  q.Add(QStringLiteral("dt"), QDateTime(QDate(2024, 2, 29), QTime(23, 59)), 5);
  // Under the boolean code, -1 becomes 1.
  q.Add(QStringLiteral("b"), -1, 7);
  q.Add(QStringLiteral("h"), QTime(7, 8, 9), 8);
  // Existe looks up the row by its key, k = 'a', so it is false before the insert and true after
  // it.
  EXPECT_FALSE(q.Existe(ligacao));
  const ComandoLigado ins = q.Insert();
  Executar(ligacao, ins.sql, ins.valores);
  EXPECT_TRUE(q.Existe(ligacao));
  QSqlQuery r(ligacao.bd());
  // Decimals are read as the text "1234.500" instead of as a double.
  r.setNumericalPrecisionPolicy(QSql::HighPrecision);
  ASSERT_TRUE(r.exec(QStringLiteral("select txt, n, d, dt, b, h from t")));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.value(0).toString(), "Rua d'Ouro\\ ; --");
  EXPECT_EQ(r.value(1).toInt(), 7);
  EXPECT_EQ(r.value(2).toString(), "1234.500");
  EXPECT_EQ(r.value(3).toDate(), QDate(2024, 2, 29));
  EXPECT_EQ(r.value(4).toInt(), 1);
  EXPECT_EQ(r.value(5).toString(), "07:08:09");

  // Replacing txt with a null makes the update set the column to NULL, which the count below
  // shows.
  q.Add(QStringLiteral("txt"), QVariant(), 3);
  const ComandoLigado upd = q.Update();
  Executar(ligacao, upd.sql, upd.valores);
  QSqlQuery s = Executar(ligacao, QStringLiteral("select count(*) from t where txt is null"));
  ASSERT_TRUE(s.next());
  EXPECT_EQ(s.value(0).toInt(), 1);
}

TEST(Decimal, ExactArithmeticAndHalfToEvenRounding) {
  // Dereferenced directly, because every text passed here is a valid number.
  auto d = [](const char* t) { return *Decimal::DeTexto(QString::fromLatin1(t)); };
  // Half to even: 0.125 sits exactly halfway and 2 is even, so the result is 0.12; 0.375 goes up
  // to the even 8.
  EXPECT_EQ(d("0.125").Arredondar(2).Texto(), "0.12");
  EXPECT_EQ(d("0.375").Arredondar(2).Texto(), "0.38");
  EXPECT_EQ(d("-0.125").Arredondar(2).Texto(), "-0.12");
  // 0.1251 lies above the halfway point, so it rounds up to 0.13.
  EXPECT_EQ(d("0.1251").Arredondar(2).Texto(), "0.13");
  // 10 × 23 = 230, divided by 10² gives 2.30, and Texto drops the trailing zero.
  EXPECT_EQ((d("10") * d("23")).DividirPotencia10(2).Arredondar(2).Texto(), "2.3");
  // The sum is exact, whereas binary doubles give 0.30000000000000004.
  EXPECT_EQ((d("0.1") + d("0.2")).Texto(), "0.3");
  EXPECT_EQ(d("12,5").Texto(), "12.5");
  // The double 0.1 comes out as 0.1, not as its binary expansion.
  EXPECT_EQ(Decimal::DeVariant(0.1)->Texto(), "0.1");
  // Trailing zeros are dropped, and so is the point.
  EXPECT_EQ(Decimal::DeVariant(QStringLiteral("100.0000"))->Texto(), "100");
  // Invalid text and a null variant both give an empty optional.
  EXPECT_FALSE(Decimal::DeTexto(QStringLiteral("1.2.3")));
  EXPECT_FALSE(Decimal::DeVariant(QVariant()));
}

}  // namespace
}  // namespace tabrivo::teste
