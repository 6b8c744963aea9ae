// The query window's connection and thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <optional>

#include "ApoioQuery.h"
#include "foundation/ErroTabrivo.h"
#include "query/SessaoQuery.h"

namespace tabrivo::teste {
namespace {

// What a session said, and on which thread.
struct Observador {
  // Lambdas without a context object run on the thread that emits, so Thread can see where each
  // signal came from.
  explicit Observador(SessaoQuery* s) {
    QObject::connect(s, &SessaoQuery::colunasRecebidas, [this](const QList<ColunaResultado>& c) {
      colunas = c;
      Thread();
    });
    QObject::connect(s, &SessaoQuery::linhasRecebidas, [this](const std::vector<LotePartilhado>& lotes) {
      qsizetype n = 0;
      for (const LotePartilhado& l : lotes) n += l->Linhas();
      // primeiroLote records the size of the very first block delivered; later deliveries only add
      // to the totals.
      if (entregas.empty()) primeiroLote = lotes.front()->Linhas();
      // entregas keeps one total per delivery, and linhas keeps the sum over all deliveries.
      entregas.push_back(n);
      linhas += n;
      Thread();
    });
    QObject::connect(s, &SessaoQuery::terminado, [this](const ResultadoExecucao& r) {
      fim = r;
      Thread();
    });
    QObject::connect(s, &SessaoQuery::falhou, [this](const QString& e) {
      erro = e;
      Thread();
    });
  }
  void Thread() {
    // The flag is sticky: a single signal off the application's thread keeps it true for the rest
    // of the test.
    foraDoThreadPrincipal = foraDoThreadPrincipal || QThread::currentThread() != qApp->thread();
  }
  // The run counts as finished once terminado has arrived or falhou has given a non-empty text.
  bool Acabou() const { return fim.has_value() || !erro.isEmpty(); }
  // Clears everything so the same observer can follow the session's next statement.
  void Limpar() {
    colunas.clear();
    entregas.clear();
    linhas = 0;
    primeiroLote = 0;
    fim.reset();
    erro.clear();
  }

  QList<ColunaResultado> colunas;
  std::vector<qsizetype> entregas;
  qsizetype linhas = 0;
  qsizetype primeiroLote = 0;
  std::optional<ResultadoExecucao> fim;
  QString erro;
  bool foraDoThreadPrincipal = false;
};

// The fixture adds table t, so an opened session lists exactly one table.
class Sessao : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }

  void SetUp() override {
    BaseDadosTeste::SetUp();
    Executar(ligacao, QStringLiteral("create table t (id int, nome varchar(10))"));
  }

  SessaoQuery* Abrir() {
    QList<TabelaQuery> tabelas;
    // Abrir opens its own connection from definicoes and basedados and fills tabelas with the
    // database's tables.
    SessaoQuery* s = SessaoQuery::Abrir(definicoes, basedados, tabelas);
    EXPECT_EQ(tabelas.size(), 1);
    return s;
  }

  // The server's connections (other than the test's own) running a statement like texto.
  qint64 EmExecucao(const QString& texto) {
    // The placeholders bind the database and the statement text; connection_id() leaves out the
    // connection that asks.
    QSqlQuery q = Executar(ligacao,
                           QStringLiteral("select count(*) from information_schema.processlist "
                                          "where db = ? and info like ? and id <> connection_id()"),
                           {basedados, texto});
    return q.next() ? q.value(0).toLongLong() : -1;
  }
  // Counts the database's other connections whether they are busy or idle, so the session's
  // connection can be seen to appear and to go.
  qint64 Ligacoes() {
    QSqlQuery q = Executar(ligacao,
                           QStringLiteral("select count(*) from information_schema.processlist "
                                          "where db = ? and id <> connection_id()"),
                           {basedados});
    return q.next() ? q.value(0).toLongLong() : -1;
  }

  // Closes the session and waits for it to be gone.
  void Encerrar(SessaoQuery* s) {
    // The QPointer becomes null once the session object is deleted; qWaitFor keeps events running
    // for up to 10 s until then.
    QPointer<SessaoQuery> p(s);
    s->Encerrar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.isNull(); }, 10000));
  }
};

TEST_F(Sessao, RowsReachTheWindowThreadInBlocks) {
  SessaoQuery* s = Abrir();
  Observador o(s);
  // Executar returns true when the statement is started, and returns before it ends.
  ASSERT_TRUE(s->Executar(QStringLiteral("select seq, 'x' from seq_1_to_50000")));
  EXPECT_TRUE(s->EmCurso());
  // A second statement is refused while the first one runs.
  EXPECT_FALSE(s->Executar(QStringLiteral("select 1")));  // one at a time
  ASSERT_TRUE(QTest::qWaitFor([&] { return o.Acabou(); }, 20000));
  EXPECT_TRUE(o.erro.isEmpty()) << o.erro.toStdString();
  EXPECT_FALSE(s->EmCurso());
  // Every signal arrived on the application's thread, even though the rows were fetched elsewhere.
  EXPECT_FALSE(o.foraDoThreadPrincipal);
  ASSERT_EQ(o.colunas.size(), 2);
  EXPECT_EQ(o.linhas, 50000);
  EXPECT_EQ(o.fim->linhas, 50000);
  // The first delivery's first block holds at least 1024 rows.
  EXPECT_GE(o.primeiroLote, 1024);

  o.Limpar();
  // The same session runs a command once the earlier select has finished.
  ASSERT_TRUE(s->Executar(QStringLiteral("insert into t values (1, 'a'), (2, 'b')")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return o.Acabou(); }, 10000));
  EXPECT_EQ(o.fim->tipo, TipoQuery::Comando);
  EXPECT_EQ(o.fim->afectados, 2);
  Encerrar(s);
}

TEST_F(Sessao, OpeningFailsWithTheDriverText) {
  const struct {
    const char* caso;
    clsLigacaoBD definicoes;
    QString basedados;
    const char* texto;
  } casos[] = {
      {"password",
       [&] {
         // A copy of the settings with a wrong password, so the fixture's own settings stay as
         // they are.
         clsLigacaoBD d = definicoes;
         d.setPassword(QStringLiteral("errada"));
         return d;
       }(),
       basedados, "Access denied"},
      {"database", definicoes, QStringLiteral("nao_existe_%1").arg(basedados), "Unknown database"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QList<TabelaQuery> tabelas;
    try {
      // Abrir throws, and its description holds the driver's text.
      SessaoQuery::Abrir(c.definicoes, c.basedados, tabelas);
      ADD_FAILURE() << "opened";
    } catch (const ErroTabrivo& e) {
      EXPECT_TRUE(e.Descricao().contains(QString::fromLatin1(c.texto))) << e.what();
    }
  }
}

TEST_F(Sessao, StopEndsTheStatementWithTheServerText) {
  SessaoQuery* s = Abrir();
  Observador o(s);
  // Parar with nothing running must leave the session ready for the statement that follows.
  s->Parar();  // nothing runs: nothing happens
  // A sleep that is the whole statement may end as a row holding 1 when it is stopped; as
  // part of a statement it always ends with the server's text.
  const QString longa = QStringLiteral("select sleep(30) from seq_1_to_2");
  ASSERT_TRUE(s->Executar(longa));
  // The stop is sent only once the server shows the statement running, so it cannot arrive before
  // the statement starts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return EmExecucao(longa) == 1; }, 5000));
  QElapsedTimer relogio;
  relogio.start();
  s->Parar();
  // A repeated stop must do no harm and must not delay the end.
  s->Parar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return o.Acabou(); }, 10000));
  EXPECT_LT(relogio.elapsed(), 3000);
  EXPECT_EQ(o.erro, "Query execution was interrupted");

  // The next statement is not touched by the stop.
  o.Limpar();
  // Half a second of sleep gives a stop left over from before a chance to strike; none does, so
  // the one row arrives.
  ASSERT_TRUE(s->Executar(QStringLiteral("select sleep(0.5), 5")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return o.Acabou(); }, 10000));
  EXPECT_TRUE(o.erro.isEmpty()) << o.erro.toStdString();
  EXPECT_EQ(o.linhas, 1);
  Encerrar(s);
}

// The window may go while its statement runs: the statement is stopped, the connection
// closed, and the session goes once its thread has ended.
TEST_F(Sessao, ClosingMidRunReleasesTheConnection) {
  SessaoQuery* s = Abrir();
  Observador o(s);
  // Exactly one other connection, the session's own.
  EXPECT_EQ(Ligacoes(), 1);
  ASSERT_TRUE(s->Executar(QStringLiteral("select sleep(30)")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return EmExecucao(QStringLiteral("select sleep(30)")) == 1; }, 5000));
  QElapsedTimer relogio;
  relogio.start();
  // Closing mid-run must finish well before the 30 s sleep.
  Encerrar(s);
  EXPECT_LT(relogio.elapsed(), 5000);
  // After the close, neither terminado nor falhou is emitted.
  EXPECT_FALSE(o.Acabou());  // nothing told after the close
  // The session's server connection must be gone within 5 s.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Ligacoes() == 0; }, 5000));
}

}  // namespace
}  // namespace tabrivo::teste
