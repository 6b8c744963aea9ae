// tabrivoctl query against the test server.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTest>
#include <csignal>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "ApoioQuery.h"
#include "cli/InstalacaoTeste.h"
#include "support/BarraProgresso.h"

namespace tabrivo::teste {
namespace {

class TabrivoctlQuery : public BaseDadosTeste {
 protected:
  // No schema is asked of BaseDadosTeste; these tests rely only on the notas table that SetUp
  // creates.
  bool ComEsquema() const override { return false; }

  void SetUp() override {
    BaseDadosTeste::SetUp();
    Executar(ligacao, QStringLiteral("create table notas (id int, texto varchar(40))"));
    // The four rows cover what the tab-separated output must handle: accented text, a Null, a
    // value holding a tab, a backslash and a newline (the SQL literal turns the doubled backslash
    // into one), and an empty string.
    Executar(ligacao, QStringLiteral("insert into notas values (1, 'Conceição'), (2, null), "
                                     "(3, 'a\tb\\\\c\nd'), (4, '')"));
    // Writing the connection into the installation lets the separate tabrivoctl process reach this
    // same test database.
    inst.EscreverLigacao(definicoes);
  }

  qint64 Contar(const char* sql, const QVariantList& valores = {}) {
    QSqlQuery q = Executar(ligacao, QString::fromLatin1(sql), valores);
    // Gives -1 when the statement returns no row, so a caller comparing against a real count fails
    // rather than matching by accident.
    return q.next() ? q.value(0).toLongLong() : -1;
  }

  ResultadoProcesso Query(const QStringList& argumentos) {
    return inst.CorrerAdmin(QStringList{QStringLiteral("query")} + argumentos);
  }

  // tabrivoctl query started with the administrator's password, still running.
  void Iniciar(QProcess& p, const QStringList& argumentos) {
    // The process is started by hand rather than through CorrerAdmin, so a test can read its
    // output and send it signals while it runs; the environment carries the installation folder
    // and the administrator's password.
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("TABRIVO_PASTA", inst.Pasta());
    amb.insert("TABRIVO_ADMIN_PASSWORD", kPasswordAdministrador);
    p.setProcessEnvironment(amb);
    p.start(QStringLiteral(TABRIVOCTL), QStringList{"query"} + argumentos);
    ASSERT_TRUE(p.waitForStarted());
  }

  InstalacaoTeste inst;
};

TEST_F(TabrivoctlQuery, RowsAsTabSeparatedTextAndTheCountOnStderr) {
  const ResultadoProcesso r = Query({"select id, texto as `o texto` from notas order by id"});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_EQ(r.saida, QStringLiteral("id\to texto\n1\tConceição\n2\tNULL\n3\ta\\tb\\\\c\\nd\n4\t\n"));
  EXPECT_EQ(r.erros, "4 Registo(s).\n");
}

TEST_F(TabrivoctlQuery, CommandsPrintTheirAffectedCount) {
  const ResultadoProcesso r = Query({"update notas set texto = 'x' where id < 3"});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erros, "2 Registo(s) afectado(s).\n");

  // A text that begins with "-" comes after "--"; with a comment first it is a command.
  const ResultadoProcesso comentario = Query({"--", "-- nota\nselect 1"});
  ASSERT_EQ(comentario.codigo, 0) << Relatorio(comentario);
  EXPECT_EQ(comentario.saida, "");
  EXPECT_EQ(comentario.erros, "1 Registo(s) afectado(s).\n");

  const ResultadoProcesso mysql = Query({"--mysql", "select database()"});
  ASSERT_EQ(mysql.codigo, 0) << Relatorio(mysql);
  // database() returning mysql shows that --mysql connects to the mysql database instead of the
  // test one.
  EXPECT_EQ(mysql.saida, "database()\nmysql\n");
}

TEST_F(TabrivoctlQuery, ServerErrorsEndWithCode1) {
  const ResultadoProcesso r = Query({"select * from nao_existe"});
  EXPECT_EQ(r.codigo, 1) << Relatorio(r);
  EXPECT_TRUE(r.erros.contains("nao_existe' doesn't exist")) << Relatorio(r);
  EXPECT_EQ(r.saida, "");

  const ResultadoProcesso semSql = Query({});
  // With no statement the exit code is 2, kept apart from the 1 of a statement that fails.
  EXPECT_EQ(semSql.codigo, 2) << Relatorio(semSql);
}

TEST_F(TabrivoctlQuery, XmlGoesToTheFile) {
  const QString caminho = pasta->filePath("notas.xml");
  const ResultadoProcesso r = Query({"--xml", caminho, "select * from notas"});
  ASSERT_EQ(r.codigo, 0) << Relatorio(r);
  EXPECT_EQ(r.saida, "");
  EXPECT_EQ(r.erros, "4 Registo(s).\n");
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  EXPECT_TRUE(xml.startsWith("<xml xmlns:s=")) << xml.left(80).toStdString();
  EXPECT_EQ(xml.count("<z:row "), 4);

  // A long export shows its progress, and its bar ends full.
  const ResultadoProcesso longa = Query({"--xml", pasta->filePath("longa.xml"), "select seq from seq_1_to_10001"});
  ASSERT_EQ(longa.codigo, 0) << Relatorio(longa);
  EXPECT_EQ(UltimaBarra(longa.erros), "10001/10001 100%") << Relatorio(longa);

  // The file exists now; a command has no rows.
  for (const QStringList& a :
       {QStringList{"--xml", caminho, "select 1"},
        QStringList{"--xml", pasta->filePath("c.xml"), "delete from notas where id = 0"}}) {
    const ResultadoProcesso recusa = Query(a);
    EXPECT_EQ(recusa.codigo, 1) << Relatorio(recusa);
    EXPECT_TRUE(recusa.erros.contains("Erro na gravação do ficheiro")) << Relatorio(recusa);
  }
  EXPECT_FALSE(QFile::exists(pasta->filePath("c.xml")));
}

// The first block of rows is printed while the statement still runs.
TEST_F(TabrivoctlQuery, RowsAreStreamed) {
  QProcess p;
  // The condition makes the last row wait on sleep(3), so the statement goes on for seconds after
  // its first rows; the header plus 3000 rows give the 3001 newlines checked at the end.
  Iniciar(p, {"select seq, repeat('x', 30) from seq_1_to_3000 where seq < 3000 or sleep(3) = 0"});
  QElapsedTimer relogio;
  relogio.start();
  QByteArray saida;
  // "\n1\t" is the first data row after the header line; reads are polled in 100 ms steps for at
  // most 10 s.
  while (!saida.contains("\n1\t") && p.state() == QProcess::Running && relogio.elapsed() < 10000) {
    p.waitForReadyRead(100);
    saida += p.readAllStandardOutput();
  }
  EXPECT_TRUE(saida.contains("\n1\t"));
  EXPECT_EQ(p.state(), QProcess::Running) << "the first row came only at the end";
  ASSERT_TRUE(p.waitForFinished(20000));
  saida += p.readAllStandardOutput();
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(saida.count('\n'), 3001);
}

// Ctrl+C asks the server to stop the statement.
TEST_F(TabrivoctlQuery, InterruptStopsTheStatement) {
  QProcess p;
  Iniciar(p, {"select sleep(30)"});
  // Waits until the server's process list shows the statement running in the test database, so
  // that SIGINT lands mid-statement and not before the query is sent.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Contar("select count(*) from information_schema.processlist where db = ? and info = ?",
                      {basedados, "select sleep(30)"}) == 1;
      },
      10000));
  QElapsedTimer relogio;
  relogio.start();
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(10000));
  // Finishing well under the 30 s of the sleep shows that the server cut the statement short
  // instead of the client waiting it out.
  EXPECT_LT(relogio.elapsed(), 5000);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("Query execution was interrupted"));
}

// On a terminal, control characters of the data (and of column names) are written escaped,
// so that a value can neither move the cursor nor drive the terminal; into a pipe the data
// keeps its bytes except the four that the tab-separated layout escapes.
TEST_F(TabrivoctlQuery, ControlCharactersAreEscapedOnATerminal) {
  // The value mixes CR, an erase-screen escape sequence, BEL, DEL and U+009B (two bytes in UTF-8)
  // with the tab, newline and backslash that the layout escapes anyway; the column alias carries a
  // window-title sequence.
  Executar(ligacao, QStringLiteral("insert into notas values (5, ?)"),
           {QStringLiteral("a\rb\x1b[2Jc\ad\x7f") + QChar(0x9B) + QStringLiteral("e\tf\ng\\h")});
  Executar(ligacao, QStringLiteral("insert into notas values (6, 'Conceição')"));
  const QString sql =
      QStringLiteral("select id, texto as 'o\x1b]0;x\atexto' from notas where id >= 5 order by id");

  // A pseudo-terminal in raw mode, so that the bytes arrive as they were written.
  int mestre = -1, escravo = -1;
  termios modo{};
  // Raw mode turns off output processing such as newline-to-CR-LF translation, so the bytes read
  // back compare exactly.
  cfmakeraw(&modo);
  ASSERT_EQ(openpty(&mestre, &escravo, nullptr, &modo, nullptr), 0);
  QProcess p;
  // Only the child's stdout is tied to the terminal; stderr stays a pipe so the test can still
  // read error text.
  p.setChildProcessModifier([escravo] { ::dup2(escravo, STDOUT_FILENO); });
  Iniciar(p, {sql});
  ::close(escravo);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QByteArray terminal;
  ::fcntl(mestre, F_SETFL, ::fcntl(mestre, F_GETFL) | O_NONBLOCK);
  char bloco[4096];
  for (ssize_t n; (n = ::read(mestre, bloco, sizeof bloco)) > 0;) terminal.append(bloco, n);
  ::close(mestre);
  // On the terminal each control byte becomes \x and two hex digits, U+009B shows as its two UTF-8
  // bytes escaped, tab, newline and backslash get their usual escapes, and accented letters pass
  // unchanged.
  EXPECT_EQ(terminal,
            "id\to\\x1B]0;x\\x07texto\n"
            "5\ta\\rb\\x1B[2Jc\\x07d\\x7F\\xC2\\x9Be\\tf\\ng\\\\h\n"
            "6\tConceição\n");

  const ResultadoProcesso canal = Query({sql});
  ASSERT_EQ(canal.codigo, 0) << Relatorio(canal);
  // Through a pipe CR, the escape sequences, BEL, DEL and U+009B pass as raw bytes; only tab,
  // newline and backslash are escaped.
  EXPECT_EQ(canal.saida, QStringLiteral("id\to\x1b]0;x\atexto\n5\ta\rb\x1b[2Jc\ad\x7f") + QChar(0x9B) +
                             QStringLiteral("e\\tf\\ng\\\\h\n6\tConceição\n"));
}

}  // namespace
}  // namespace tabrivo::teste
