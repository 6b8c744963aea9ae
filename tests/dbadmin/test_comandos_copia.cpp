// Dump and restore through the real clients against the test server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "dbadmin/AmbienteCopia.h"
#include "dbadmin/ComandosCopia.h"
#include "dbadmin/ProcessosFilhos.h"
#include "foundation/ErroTabrivo.h"
#include "support/InteracaoTeste.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// Fixture wrapping the dump and restore functions so that tests can inspect a failure's
// description as a string instead of catching exceptions.
class ComandosCopia : public AmbienteCopia {
 protected:
  // The dump's path, or the empty text with erro holding the description raised.
  QString Copiar(const QString& bd, const QString& pastaDestino, QString& erro,
                 Interacao* interacao = nullptr) {
    return Copiar(definicoes, bd, pastaDestino, erro, interacao);
  }
  // Static so that a test can pass settings different from the fixture's, such as a wrong
  // password.
  static QString Copiar(const clsLigacaoBD& d, const QString& bd, const QString& pastaDestino, QString& erro,
                        Interacao* interacao = nullptr) {
    // Cleared first so that a successful call never leaves the text of an earlier failure behind.
    erro.clear();
    try {
      return CopiarBaseDados(d, bd, pastaDestino, interacao);
    } catch (const CopiaCancelada&) {
      // A cancellation is rethrown so callers can tell it apart from a failure. It is caught ahead
      // of ErroTabrivo so that handler never folds it into erro.
      throw;
    } catch (const ErroTabrivo& e) {
      erro = e.Descricao();
    }
    // An empty path is the failure signal; erro then says why.
    return QString();
  }

  // Unlike Copiar, this raises on failure, and its description carries the "Erro na cópia" prefix
  // tested below.
  QString Exportar(const QString& bd, const QString& pastaDestino) {
    return ExportarBaseDados(definicoes, bd, pastaDestino);
  }

  // Creates bd and then loads ficheiro into it, raising ErroTabrivo when either step fails.
  void Repor(const QString& bd, const QString& ficheiro) { CriarReporBaseDados(definicoes, bd, ficheiro); }

  // The description that Repor raises; empty when it succeeds.
  QString ErroRepor(const QString& bd, const QString& ficheiro) {
    try {
      Repor(bd, ficheiro);
    } catch (const ErroTabrivo& e) {
      return e.Descricao();
    }
    return QString();
  }

  // A program in the application folder: a shell script.
  void ClienteFalso(const QString& nome, const QByteArray& corpo) {
    // Writing into the application folder puts the fake ahead of any real client found on PATH.
    QFile f(aplicacao.filePath(nome));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The shebang is prepended so that the body runs under /bin/sh when the client is executed.
    f.write("#!/bin/sh\n" + corpo);
    f.close();
    // Owner-only permissions. Without ExeOwner the script could not be started as a client.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
};

TEST_F(ComandosCopia, DumpAndRestoreRoundTrip) {
  // Conteudo maps each table to a text whose part before the first '/' is compared below; the
  // fixture database is expected to hold at least 30 entries, with "3" for clientes.
  const QMap<QString, QString> original = Conteudo(basedados);
  ASSERT_GE(original.size(), 30);
  ASSERT_EQ(original.value(QStringLiteral("clientes")).section(QLatin1Char('/'), 0, 0), "3");

  const QString ficheiro = Exportar(basedados, pasta->path());
  // The dump path must be folder/database_ plus 14 digits plus .sql. Both parts are escaped so
  // that regex characters in the temporary path or the name cannot break the match.
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^%1/%2_\\d{14}\\.sql$")
                      .arg(QRegularExpression::escape(pasta->path()), QRegularExpression::escape(basedados)))
                  .match(ficheiro)
                  .hasMatch())
      << ficheiro.toStdString();
  // Exactly one file is left: the dump, with no temporary or option file beside it.
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList{QFileInfo(ficheiro).fileName()});

  // OutraBaseDados only names a database that does not exist yet; Repor must create it.
  const QString copia = OutraBaseDados(QStringLiteral("_r"));
  Repor(copia, ficheiro);
  EXPECT_EQ(Conteudo(copia), original);
}

// Blanks, quotes and shell characters in the folder and in both database names.
TEST_F(ComandosCopia, NamesWithBlanksQuotesAndShellCharactersAreJustNames) {
  // The name is built from a suffix made of a quote, a double quote, $(), a backtick and a
  // semicolon. The 5 is checked later as the so_aqui value.
  const QString origem = CriarOutraBaseDados(QStringLiteral(" o'r \"$(x)`;"), 5);
  // The folder holds blanks, quotes, $HOME, ; and &, all of which must reach the client as literal
  // text.
  const QString destino = pasta->filePath(QStringLiteral("a b 'c' $HOME;&"));
  ASSERT_TRUE(QDir().mkpath(destino));

  QString erro;
  const QString ficheiro = Copiar(origem, destino, erro);
  ASSERT_FALSE(ficheiro.isEmpty()) << erro.toStdString();
  // The double quote, which Windows refuses in a file name, is the one character replaced.
  EXPECT_TRUE(QFileInfo(ficheiro).fileName().startsWith(
      QString(origem).replace(QLatin1Char('"'), QLatin1String("@0022")) + QLatin1Char('_')))
      << ficheiro.toStdString();
  // The dump lands in the odd folder itself, not in a folder split at a blank or a quote.
  EXPECT_EQ(QFileInfo(ficheiro).absolutePath(), destino);

  const QString copia = OutraBaseDados(QStringLiteral(" c\\p 'y' |"));
  Repor(copia, ficheiro);
  EXPECT_EQ(Conteudo(copia), Conteudo(origem));
  // so_aqui carries the 5 given to CriarOutraBaseDados, so the restore read this source and not
  // another database.
  EXPECT_EQ(Conteudo(copia).value(QStringLiteral("so_aqui")).section(QLatin1Char('/'), 0, 0), "5");
}

TEST_F(ComandosCopia, FailedDumpReportsTheClientTextAndLeavesNoFile) {
  const struct {
    const char* caso;
    QString basedados;
    QString password;
    QString subpasta;
    const char* texto;
  } casos[] = {
      {"wrong password", basedados, QStringLiteral("errada"), QString(), "Access denied"},
      {"unknown database", basedados + QStringLiteral("_nao_existe"), definicoes.Password(), QString(),
       "Unknown database"},
      {"missing folder", basedados, definicoes.Password(), QStringLiteral("nao/existe"), "nao/existe"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // In the missing-folder case the destination is a subfolder that was never created.
    const QString destino = c.subpasta.isEmpty() ? pasta->path() : pasta->filePath(c.subpasta);
    // The settings are copied so that changing the password does not affect the fixture's
    // definicoes used by later cases.
    clsLigacaoBD d = definicoes;
    d.setPassword(c.password);
    QString erro;
    EXPECT_EQ(Copiar(d, c.basedados, destino, erro), "");
    EXPECT_TRUE(erro.contains(QLatin1String(c.texto))) << erro.toStdString();
    // Copiar reports the client's own text, without the "Erro na" prefix that ExportarBaseDados
    // adds (checked below).
    EXPECT_FALSE(erro.startsWith(QLatin1String("Erro na"))) << erro.toStdString();
    // A failed dump must not leave a partial file behind.
    EXPECT_EQ(Ficheiros(pasta->path()), QStringList());

    try {
      ExportarBaseDados(d, c.basedados, destino);
      ADD_FAILURE() << "no error raised";
    } catch (const ErroTabrivo& e) {
      // ExportarBaseDados tags its error as ErroPrograma and puts a heading line ending in \r\n
      // before the client text.
      EXPECT_EQ(e.Numero(), ErroPrograma);
      EXPECT_TRUE(e.Descricao().startsWith(QStringLiteral("Erro na cópia da base de dados:\r\n")))
          << e.what();
      EXPECT_TRUE(e.Descricao().contains(QLatin1String(c.texto))) << e.what();
    }
    EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
  }
}

TEST_F(ComandosCopia, ExistingDatabaseIsRefusedAtTheCreateStepAndNothingIsLoaded) {
  // A second database with 3 rows in so_aqui, a table that basedados does not have.
  const QString outra = CriarOutraBaseDados(QStringLiteral("_o"), 3);
  const QString ficheiro = Exportar(outra, pasta->path());
  const QMap<QString, QString> antes = Conteudo(basedados);

  // The restore targets the existing basedados, so the create step must refuse it before any of
  // the other dump is loaded.
  const QString erro = ErroRepor(basedados, ficheiro);
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro na criação da base de dados:"))) << erro.toStdString();
  EXPECT_TRUE(erro.contains(QLatin1String("database exists"))) << erro.toStdString();
  // Nothing was loaded: the content is unchanged and so_aqui never appeared.
  EXPECT_EQ(Conteudo(basedados), antes);
  EXPECT_FALSE(Conteudo(basedados).contains(QStringLiteral("so_aqui")));
}

// A file that is not a dump of this database is refused before the database is made.
TEST_F(ComandosCopia, RestoreChecksTheFileBeforeCreatingTheDatabase) {
  // A real dump of basedados, read whole, is the base of every crafted file below.
  const QByteArray dump = [&] {
    QFile f(Exportar(basedados, pasta->path()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_TRUE(dump.contains("-- MariaDB dump") || dump.contains("-- MySQL dump"));
  // corpo is the offset of the newline just before the first table section. Com inserts after that
  // newline, so each inserted text starts at the beginning of a line.
  const qsizetype corpo = dump.indexOf("\n--\n-- Table structure");
  ASSERT_GT(corpo, 0);
  // The dump with lines put where mariadb-dump --databases puts them.
  auto Com = [&](const QByteArray& linhas) { return dump.left(corpo + 1) + linhas + dump.mid(corpo + 1); };
  // The file is read in blocks of 1 MiB: a USE that begins 5 bytes before the end of the
  // first, and one after a line longer than a block.
  const QByteArray cabecalho = "-- MariaDB dump 10.19\n";
  // Length check: header + 3 ("-- ") + ((1<<20) - 5 - header - 4) x's + 1 newline = (1<<20) - 5,
  // so "USE" starts 5 bytes before the first block ends and "`outra`" falls in the second block.
  const QByteArray naFronteira =
      cabecalho + "-- " + QByteArray((1 << 20) - 5 - cabecalho.size() - 4, 'x') + "\nUSE `outra`;\n";
  // 5 << 19 is 2621440 bytes, two and a half blocks, so the USE follows a line that no single
  // block holds.
  const QByteArray depoisDeLonga =
      cabecalho + "INSERT INTO t VALUES ('" + QByteArray(5 << 19, 'y') + "');\nUSE `outra`;\n";
  // The target is never created in the loop; each case must leave it absent.
  const QString alvo = OutraBaseDados(QStringLiteral("_alvo"));
  // The name in back quotes, as the server writes it in CREATE DATABASE and USE lines.
  const QByteArray alvoSql = "`" + alvo.toUtf8() + "`";

  const struct {
    const char* caso;
    QByteArray conteudo;  // empty: the path named by ficheiro is not written
    QString ficheiro;
    const char* texto;
  } casos[] = {
      {"missing", {}, QStringLiteral("nao existe.sql"), "não existe"},
      {"a folder", {}, QStringLiteral("pasta.sql"), "não é um ficheiro"},
      {"empty", "\n", QStringLiteral("vazio.sql"), "não parece uma cópia"},
      {"not a dump", "create table a (id int);\ninsert into a values (1);\n", QStringLiteral("texto.sql"),
       "-- MariaDB dump"},
      {"another database, --databases",
       Com("CREATE DATABASE /*!32312 IF NOT EXISTS*/ `outra` /*!40100 DEFAULT "
           "CHARACTER SET utf8mb4 */;\n\nUSE `outra`;\n"),
       QStringLiteral("databases.sql"), "\"outra\""},
      {"USE of another database", Com("use outra;\n"), QStringLiteral("use.sql"), "linha"},
      {"client command \\u", Com("\\u outra\n"), QStringLiteral("u.sql"), "outra"},
      {"USE across two read blocks", naFronteira, QStringLiteral("fronteira.sql"), "outra"},
      {"USE after a line longer than a block", depoisDeLonga, QStringLiteral("longa.sql"), "outra"},
      {"CREATE SCHEMA", Com("create schema if not exists `ou``tra`;\n"), QStringLiteral("schema.sql"),
       "ou`tra"},
  };
  // pasta.sql is made a folder, which is the "a folder" case.
  ASSERT_TRUE(QDir(pasta->path()).mkdir(QStringLiteral("pasta.sql")));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const QString ficheiro = pasta->filePath(c.ficheiro);
    // Only the missing and folder cases have empty content. The "empty" case writes a single
    // newline, so its file does exist.
    if (!c.conteudo.isEmpty()) {
      QFile f(ficheiro);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.conteudo);
    }
    const QString erro = ErroRepor(alvo, ficheiro);
    EXPECT_TRUE(erro.contains(QString::fromUtf8(c.texto))) << erro.toStdString();
    // These refusals come from checking the file, not from a client, so they carry no "Erro na"
    // prefix.
    EXPECT_FALSE(erro.startsWith(QLatin1String("Erro na"))) << erro.toStdString();
    // Every refusal happens before the create step, so the target database is never made.
    EXPECT_FALSE(Existe(alvo));
  }

  // Lines that name the database restored into are its own.
  const QString propria = pasta->filePath(QStringLiteral("propria.sql"));
  QFile f(propria);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Lines that name alvo itself, in the --databases layout, pass the check, and the restore goes
  // through.
  f.write(Com("CREATE DATABASE /*!32312 IF NOT EXISTS*/ " + alvoSql + ";\n\nUSE " + alvoSql + ";\n"));
  f.close();
  Repor(alvo, propria);
  EXPECT_EQ(Conteudo(alvo), Conteudo(basedados));
}

// A load that fails after the create step says which database it left behind.
TEST_F(ComandosCopia, FailedLoadNamesTheDatabaseItLeft) {
  QFile estragado(pasta->filePath(QStringLiteral("estragado.sql")));
  ASSERT_TRUE(estragado.open(QIODevice::WriteOnly));
  // The first line is a valid dump header, so the file check passes and the load fails in the
  // client on the third line.
  estragado.write(
      "-- MariaDB dump 10.19  Distrib 10.11.6-MariaDB\ncreate table a (id int);\nisto nao e sql;\n");
  estragado.close();

  const QString bd = OutraBaseDados(QStringLiteral("_l"));
  const QString erro = ErroRepor(bd, estragado.fileName());
  // The prefix marks the load step, reached only after the create step succeeded.
  EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro na reposição da base de dados:"))) << erro.toStdString();
  // ERROR 1064 is the server's syntax error for the line that is not SQL.
  EXPECT_TRUE(erro.contains(QLatin1String("ERROR 1064"))) << erro.toStdString();
  EXPECT_TRUE(erro.contains(QStringLiteral("A base de dados \"%1\" ficou criada").arg(bd)))
      << erro.toStdString();
  // The database made by the create step is left in place, as the message says.
  EXPECT_TRUE(Existe(bd));
}

// A database name never leads its dump out of the chosen folder: each odd character
// becomes "@" and its code, ordinary names stay as they are, and the dump restores.
TEST_F(ComandosCopia, DatabaseNameIsOneSegmentOfTheDumpFileName) {
  // Each name is paired with the file-name segment expected for it. For example, "../esc" gives
  // "@002e.@002fesc": the leading dot and the slash are encoded and the second dot stays. An "@"
  // becomes "@0040", so "x@0041" cannot be confused with an encoded "A".
  const std::pair<const char*, const char*> segmentos[] = {
      {"ckrkbmvfl", "ckrkbmvfl"},
      {"tabrivo my-2 $x", "tabrivo my-2 $x"},
      {"../esc", "@002e.@002fesc"},
      {"..\\x", "@002e.@005cx"},
      {"a:b*c?\"<>|", "a@003ab@002ac@003f@0022@003c@003e@007c"},
      {"x@0041", "x@00400041"},
      {"tab\tlinha", "tab@0009linha"},
      {"é.sql", "é.sql"}};
  for (const auto& [nome, segmento] : segmentos)
    EXPECT_EQ(SegmentoFicheiro(QString::fromUtf8(nome)), QString::fromUtf8(segmento)) << nome;

  const QString dentro = pasta->filePath(QStringLiteral("copias"));
  ASSERT_TRUE(QDir().mkpath(dentro));
  // One name tries to climb out of the folder with slashes, the other with backslashes.
  for (const QString& sufixo : {QStringLiteral("/../esc"), QStringLiteral("\\..\\esc")}) {
    SCOPED_TRACE(sufixo.toStdString());
    const QString bd = CriarOutraBaseDados(sufixo, 2);
    ASSERT_TRUE(bd.contains(QLatin1String("..")));
    QString erro;
    const QString ficheiro = Copiar(bd, dentro, erro);
    ASSERT_FALSE(ficheiro.isEmpty()) << erro.toStdString();
    // Whatever the name, the dump stays directly in dentro.
    EXPECT_EQ(QFileInfo(ficheiro).absolutePath(), dentro);
    EXPECT_TRUE(QFileInfo(ficheiro).fileName().startsWith(SegmentoFicheiro(bd) + QLatin1Char('_')));
    // Nothing escaped into the parent folder.
    EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
    EXPECT_EQ(Ficheiros(dentro), QStringList{QFileInfo(ficheiro).fileName()});

    const QString copia = OutraBaseDados(sufixo + QStringLiteral("_r"));
    Repor(copia, ficheiro);
    EXPECT_EQ(Conteudo(copia), Conteudo(bd));
    // Removed so that the next pass finds exactly its own dump in dentro.
    QFile::remove(ficheiro);
  }
}

// While a dump waits for a table lock: no password in any argument list, the option file
// (the first argument) is private and holds it, and it is gone afterwards. The first dump
// is cancelled and leaves nothing; the second is let through.
TEST_F(ComandosCopia, PasswordOnlyInAPrivateOptionFileAndCancelLeavesNoFile) {
  // 1000 rows make the dump of so_aqui worth locking.
  const QString bd = CriarOutraBaseDados(QStringLiteral("_t"), 1000);
  Ligacao trinco = AbrirLigacao(DefinicoesServidor(bd));
  // A write lock held on another connection makes the dump block on so_aqui, so the client stays
  // running while its arguments and option file are inspected.
  Executar(trinco, QStringLiteral("lock tables so_aqui write"));

  // The first pass cancels and the second releases the lock. The lock is only taken once, so this
  // order is required.
  for (const bool cancelar : {true, false}) {
    SCOPED_TRACE(cancelar ? "cancelled" : "completed");
    InteracaoTeste interacao;
    // Atomic because they are written by the worker thread and read after join.
    std::atomic<bool> acabou{false}, ok{false}, cancelada{false};
    QString erro, ficheiro;
    // The dump runs on its own thread because Copiar blocks until the client ends; the main thread
    // reads /proc meanwhile.
    std::thread trabalho([&] {
      try {
        ficheiro = Copiar(bd, pasta->path(), erro, &interacao);
        ok = !ficheiro.isEmpty();
      } catch (const CopiaCancelada&) {
        cancelada = true;
      }
      acabou = true;
    });

    // This polls /proc for up to 30 s until a client with either name appears.
    const QStringList argumentos =
        EsperarFilho({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    ASSERT_FALSE(argumentos.isEmpty()) << "the dump never started";
    // Every child's arguments are checked, not only the dump's.
    for (const QStringList& p : ProcessosFilhos())
      for (const QString& a : p) EXPECT_FALSE(a.contains(definicoes.Password())) << a.toStdString();
    ASSERT_GE(argumentos.size(), 2);
    // Index 1 is the first argument after the program, and it must name the option file.
    ASSERT_TRUE(argumentos.at(1).startsWith(QLatin1String("--defaults-extra-file=")));
    // This takes everything after the first '=', so an '=' inside the path is kept.
    const QString opcoes = argumentos.at(1).section(QLatin1Char('='), 1);
    struct stat estado {};
    ASSERT_EQ(::stat(QFile::encodeName(opcoes).constData(), &estado), 0);
    // Only the owner may read or write the file that holds the password.
    EXPECT_EQ(estado.st_mode & 0777, 0600u);
    QFile f(opcoes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(definicoes.Password().toUtf8()));
    // The dump is still held by the lock, so the option file was checked while in use.
    EXPECT_FALSE(acabou);

    if (cancelar) {
      // The running dump reads this flag through interacao and ends with CopiaCancelada.
      interacao.cancelado = true;
    } else {
      // Releasing the lock lets the blocked dump finish normally.
      Executar(trinco, QStringLiteral("unlock tables"));
    }
    trabalho.join();
    // The option file is removed whether the dump was cancelled or completed.
    EXPECT_FALSE(QFile::exists(opcoes));
    if (cancelar) {
      EXPECT_TRUE(cancelada);
      EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
    } else {
      EXPECT_TRUE(ok) << erro.toStdString();
      EXPECT_EQ(Ficheiros(pasta->path()), QStringList{QFileInfo(ficheiro).fileName()});
    }
  }
}

// The application folder is searched before PATH, each name in turn; a client that exits
// with 0 but writes on its error stream has failed, and its partial dump goes.
TEST_F(ComandosCopia, ClientsComeFromTheApplicationFolderFirstThenPath) {
  // The fake mysqldump writes a partial dump to the --result-file path, warns on stderr, and exits
  // with 0.
  ClienteFalso(QStringLiteral("mysqldump"),
               "for a in \"$@\"; do case \"$a\" in --result-file=*) echo parcial > \"${a#--result-file=}\";; "
               "esac; done\necho 'aviso do mysqldump' >&2\nexit 0\n");
  QString erro;
  // The fake in the application folder is used even though a real client may be on PATH.
  EXPECT_EQ(Copiar(basedados, pasta->path(), erro), "");
  // Any text on the error stream is a failure, and the text becomes the description verbatim.
  EXPECT_EQ(erro, "aviso do mysqldump");
  // The partial dump written by the fake is deleted.
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList());

  // With both fakes present, mariadb-dump is chosen over mysqldump.
  ClienteFalso(QStringLiteral("mariadb-dump"), "exit 7\n");
  EXPECT_EQ(Copiar(basedados, pasta->path(), erro), "");
  // A nonzero exit with a silent error stream produces this message with the exit code.
  EXPECT_EQ(erro, "O programa mariadb-dump terminou com o código 7.");

  // The fake client ends with echo's status, 0, yet its stderr text still makes the create step
  // fail.
  ClienteFalso(QStringLiteral("mariadb"), "echo 'mariadb falso' >&2\n");
  try {
    CriarBaseDadosReposicao(definicoes, OutraBaseDados(QStringLiteral("_f")));
    ADD_FAILURE() << "no error raised";
  } catch (const ErroTabrivo& e) {
    EXPECT_EQ(e.Descricao(), "mariadb falso");
  }

  // Neither in the application folder nor on PATH.
  QFile::remove(aplicacao.filePath(QStringLiteral("mysqldump")));
  QFile::remove(aplicacao.filePath(QStringLiteral("mariadb-dump")));
  QTemporaryDir vazia;
  const QByteArray path = qgetenv("PATH");
  // PATH now points to an empty folder, so no client can be found there either; it is restored
  // right after the call.
  qputenv("PATH", vazia.path().toLocal8Bit());
  EXPECT_EQ(Copiar(basedados, pasta->path(), erro), "");
  qputenv("PATH", path);
  EXPECT_TRUE(erro.contains(QLatin1String("mariadb-dump")) && erro.contains(QLatin1String("mysqldump")))
      << erro.toStdString();
  // The message names the application folder that was searched, as well as both program names.
  EXPECT_TRUE(erro.contains(aplicacao.path())) << erro.toStdString();
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
}

}  // namespace
