// The query engine against the test server.
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QThread>
#include <future>

#include "ApoioQuery.h"
#include "foundation/ErroTabrivo.h"

namespace tabrivo::teste {
namespace {

// Each test starts with a three-row pessoas table: row 1 holds quotes, an ampersand, angle
// brackets and a leap day, row 2 is Null in every nullable column, and row 3 has an empty name and
// a negative balance.
class MotorQuery : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }

  void SetUp() override {
    BaseDadosTeste::SetUp();
    Executar(ligacao, QStringLiteral("create table pessoas (id int not null primary key, nome varchar(40), "
                                     "saldo decimal(10,2), nascimento date)"));
    Executar(ligacao, QStringLiteral("insert into pessoas values (1, 'Conceição & \"Sá\" <x>', 12.50, "
                                     "'1980-02-29'), (2, null, null, null), (3, '', -0.5, '2001-01-01')"));
  }

  // Returns the first column of the first row as an integer, or -1 when the statement gives no
  // row, so a count of 0 and a missing row are told apart.
  qint64 Contar(const QString& sql) {
    QSqlQuery q = Executar(ligacao, sql);
    return q.next() ? q.value(0).toLongLong() : -1;
  }
};

TEST_F(MotorQuery, RowsNullsAndColumns) {
  ResultadoExecucao r;
  const ReceptorTeste rec =
      Correr(ligacao,
             QStringLiteral("select id, nome, saldo, nascimento as `Data de nascimento` "
                            "from pessoas order by id"),
             &r);
  EXPECT_EQ(r.tipo, TipoQuery::Registos);
  EXPECT_TRUE(r.comColunas);
  // Three rows, because every row of pessoas is selected.
  EXPECT_EQ(r.linhas, 3);

  ASSERT_EQ(rec.colunas.size(), 4);
  EXPECT_EQ(rec.colunas[0].nome, "id");
  // The id column is declared not null primary key, so it reports NaoNulo; nome has no such clause
  // and does not.
  EXPECT_TRUE(rec.colunas[0].NaoNulo());
  EXPECT_TRUE(rec.colunas[0].Numerica());
  EXPECT_EQ(rec.colunas[1].nome, "nome");
  EXPECT_FALSE(rec.colunas[1].NaoNulo());
  EXPECT_TRUE(rec.colunas[1].Texto());
  // The length is the declared 40 of varchar(40), counted in characters.
  EXPECT_EQ(rec.colunas[1].ComprimentoCaracteres(), 40u);
  EXPECT_EQ(rec.colunas[1].tabelaOriginal, "pessoas");
  EXPECT_EQ(rec.colunas[2].decimais, 2u);
  // An alias with spaces becomes the column's name, while nomeOriginal keeps the table's own
  // column name.
  EXPECT_EQ(rec.colunas[3].nome, "Data de nascimento");
  EXPECT_EQ(rec.colunas[3].nomeOriginal, "nascimento");

  ASSERT_EQ(rec.resultado.Linhas(), 3);
  // Linha renders each cell as text: decimals with both places (12.5 becomes "12.50"), dates as
  // yyyy-mm-dd, and Null as the text NULL.
  EXPECT_EQ(rec.Linha(0), QStringList({"1", "Conceição & \"Sá\" <x>", "12.50", "1980-02-29"}));
  EXPECT_EQ(rec.Linha(1), QStringList({"2", "NULL", "NULL", "NULL"}));
  EXPECT_EQ(rec.Linha(2), QStringList({"3", "", "-0.50", "2001-01-01"}));
  // The empty text is a value, not a Null.
  const auto [lote, l] = rec.resultado.Localizar(2);
  EXPECT_FALSE(lote->Nulo(l, 1));
}

TEST_F(MotorQuery, FirstBlockOf1024RowsThenTheRestInOrder) {
  ResultadoExecucao r;
  const ReceptorTeste rec =
      Correr(ligacao, QStringLiteral("select seq, concat('linha ', seq) from seq_1_to_70000"), &r);
  EXPECT_EQ(r.linhas, 70000);
  ASSERT_GE(rec.lotes.size(), 3u);
  // Only the first block is pinned to 1024 rows; at least three blocks show that the remaining
  // 68976 rows did not come as one.
  EXPECT_EQ(rec.lotes[0]->Linhas(), 1024);
  // Summing the block sizes to 70000 shows that no row was lost or counted twice across blocks.
  qsizetype soma = 0;
  for (const LotePartilhado& l : rec.lotes) soma += l->Linhas();
  EXPECT_EQ(soma, 70000);
  ASSERT_EQ(rec.resultado.Linhas(), 70000);
  // These indices sit on both sides of the first block's edge and at the very end; row i holds seq
  // i+1, so row 40000 must read "40001" and "linha 40001".
  for (qsizetype i : {qsizetype(0), qsizetype(1023), qsizetype(1024), qsizetype(40000), qsizetype(69999)})
    EXPECT_EQ(rec.Linha(i), QStringList({QString::number(i + 1), QStringLiteral("linha %1").arg(i + 1)}));
  // A step of 997 lands at shifting offsets inside the blocks; ASSERT stops at the first wrong
  // row.
  for (qsizetype i = 0; i < rec.resultado.Linhas(); i += 997)
    ASSERT_EQ(rec.Linha(i).constFirst(), QString::number(i + 1));
  // Blocks hold no more than their rows and their ends.
  for (const LotePartilhado& l : rec.lotes)
    EXPECT_LE(l->BytesReservados(), l->BytesDados() + l->Linhas() * 2 * 4 + 256);
}

// Rows that the server sends slowly are handed over as they come, not when the result ends.
TEST_F(MotorQuery, SlowRowsAreHandedOverAsTheyArrive) {
  // Timed from before the run, so chegadas can be compared with the whole run's length.
  const auto inicio = std::chrono::steady_clock::now();
  ResultadoExecucao r;
  const ReceptorTeste rec =
      Correr(ligacao, QStringLiteral("select seq, repeat('x', 40000), sleep(0.4) from seq_1_to_4"), &r);
  const auto fim = std::chrono::steady_clock::now();
  EXPECT_EQ(r.linhas, 4);
  ASSERT_GE(rec.lotes.size(), 3u);
  // The first block must arrive within the first three quarters of the run; with a 1.6 s run, that
  // means before 1.2 s.
  EXPECT_LT(rec.chegadas.front() - inicio, (fim - inicio) * 3 / 4);
}

TEST_F(MotorQuery, CommandsReportTheAffectedCount) {
  const struct {
    const char* sql;
    qint64 afectados;
  } casos[] = {
      {"update pessoas set saldo = 1 where id <> 2", 2},
      {"delete from pessoas where id = 3", 1},
      {"set @a = 1", 0},
      {"insert into pessoas (id) values (10), (11), (12)", 3},
      {"(select id from pessoas)", 5},  // a command's rows count as its affected rows
  };
  // Every case runs on the same table, in order: the delete and the insert leave 3 - 1 + 3 = 5
  // rows for the last case.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    ResultadoExecucao r;
    Correr(ligacao, QString::fromUtf8(c.sql), &r);
    // Every case, even the bracketed select, is reported as a command with a count.
    EXPECT_EQ(r.tipo, TipoQuery::Comando);
    EXPECT_EQ(r.afectados, c.afectados);
  }
  // The update set saldo = 1 on ids 1 and 3, and the delete then removed id 3; the inserted rows
  // have a Null saldo, so only id 1 is left.
  EXPECT_EQ(Contar(QStringLiteral("select count(*) from pessoas where saldo = 1")), 1);
}

TEST_F(MotorQuery, ErrorsCarryTheServerTextAndLeaveTheConnectionUsable) {
  const struct {
    const char* sql;
    const char* texto;
  } casos[] = {
      {"select * from nao_existe", "nao_existe' doesn't exist"},
      {"selec 1", "You have an error in your SQL syntax"},
      {"select 1; select * from nao_existe", "nao_existe' doesn't exist"},
      {"update pessoas set id = 1 where id = 2; select 1", "Duplicate entry '1'"},
      {"", "Query was empty"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.sql);
    try {
      Correr(ligacao, QString::fromUtf8(c.sql));
      ADD_FAILURE() << "no error";
    } catch (const ErroTabrivo& e) {
      // what() is printed only when the expected server text is missing.
      EXPECT_TRUE(e.Descricao().contains(QString::fromUtf8(c.texto))) << e.what();
      // The error carries the server's number, not the program's own ErroPrograma.
      EXPECT_NE(e.Numero(), ErroPrograma);
    }
    // After each failure the same connection must answer at once, so a failing second statement or
    // a duplicate key leaves nothing pending on it.
    EXPECT_EQ(Correr(ligacao, QStringLiteral("select 7")).Linha(0), QStringList{"7"});
  }
}

// The first result with columns is the one shown; the rest of the text still runs.
TEST_F(MotorQuery, SeveralStatementsRunToTheEnd) {
  ResultadoExecucao r;
  const ReceptorTeste rec = Correr(ligacao,
                                   QStringLiteral("set @n = 5; select @n + 1 as a; select 2 as b; "
                                                  "update pessoas set saldo = @n"),
                                   &r);
  // Type and count come from the first statement, set @n, which affects no rows.
  EXPECT_EQ(r.tipo, TipoQuery::Comando);
  EXPECT_EQ(r.afectados, 0);  // the first statement's
  // Only the first select's column "a" is kept; "b" from the second select is not shown.
  ASSERT_EQ(rec.colunas.size(), 1);
  EXPECT_EQ(rec.colunas[0].nome, "a");
  EXPECT_EQ(rec.Linha(0), QStringList{"6"});
  EXPECT_EQ(rec.resultado.Linhas(), 1);
  // The final update ran even though an earlier statement returned rows: all three rows now hold
  // saldo 5.
  EXPECT_EQ(Contar(QStringLiteral("select count(*) from pessoas where saldo = 5")), 3);
  EXPECT_EQ(Correr(ligacao, QStringLiteral("select 8")).Linha(0), QStringList{"8"});
}

// A stop from another connection ends the run with the server's text, also in the middle
// of a result that streams; the connection is then ready for the next statement.
TEST_F(MotorQuery, KillQueryEndsTheRunWithTheServerText) {
  // The cases are a sleep that is the whole statement, a result that streams (100000 rows at 1 ms
  // each), and a sleep between two other statements.
  const char* casos[] = {"select sleep(30)", "select a.seq, sleep(0.001) from seq_1_to_100000 a",
                         "select 1; select sleep(30); select 2"};
  // The raw handle lets ExecutarQuery run on another thread, while IdLigacao gives the server-side
  // id for the stop.
  MYSQL* mysql = HandleMysql(ligacao);
  for (const char* sql : casos) {
    SCOPED_TRACE(sql);
    ReceptorTeste receptor;
    // The run happens on its own thread and returns the error's description, or "sem erro" if the
    // run ended without one.
    auto corrida = std::async(std::launch::async, [&] {
      try {
        ExecutarQuery(mysql, QString::fromLatin1(sql), receptor);
      } catch (const ErroTabrivo& e) {
        return e.Descricao();
      }
      return QStringLiteral("sem erro");
    });
    // 700 ms gives each statement time to start before the stop is sent.
    QThread::msleep(700);
    const auto pedido = std::chrono::steady_clock::now();
    PararQuery(definicoes, basedados, IdLigacao(mysql));
    ASSERT_EQ(corrida.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The run must end within 3 s of the stop, far short of the sleeps it was running.
    EXPECT_LT(std::chrono::steady_clock::now() - pedido, std::chrono::seconds(3));
    EXPECT_EQ(corrida.get(), "Query execution was interrupted");
    EXPECT_EQ(Correr(ligacao, QStringLiteral("select 9")).Linha(0), QStringList{"9"});
  }
}

TEST_F(MotorQuery, TablesWithTheirColumnsForTheTree) {
  Executar(ligacao, QStringLiteral("create table `com espaço` (`a b` int, c varchar(3) not null)"));
  const QList<TabelaQuery> tabelas = ListarTabelas(ligacao);
  // Only the two tables exist, listed by name, so "com espaço" comes before "pessoas".
  ASSERT_EQ(tabelas.size(), 2);
  EXPECT_EQ(tabelas[0].nome, "com espaço");
  ASSERT_EQ(tabelas[0].campos.size(), 2);
  EXPECT_EQ(tabelas[0].campos[0].nome, "a b");
  // The type is given as the server spells it, with the display width int(11).
  EXPECT_EQ(tabelas[0].campos[0].tipo, "int(11)");
  EXPECT_EQ(tabelas[0].campos[1].tipo, "varchar(3)");
  EXPECT_EQ(tabelas[1].nome, "pessoas");
  QStringList nomes;
  for (const CampoTabela& c : tabelas[1].campos) nomes << c.nome;
  // Columns come in table order, not sorted by name.
  EXPECT_EQ(nomes, QStringList({"id", "nome", "saldo", "nascimento"}));
}

}  // namespace
}  // namespace tabrivo::teste
