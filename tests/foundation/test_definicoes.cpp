// Scrambling, the settings file and the connection settings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "foundation/ErroTabrivo.h"
#include "foundation/Windows1252.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"
#include "support/InteracaoTeste.h"

using namespace tabrivo;

namespace {

// Returns the file's raw bytes so tests can check the exact encoding and line ends; if the file
// cannot be opened, the result is an empty array and the test does not fail here.
QByteArray LerBytes(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets up exact file contents, including bytes that are not valid text; an ASSERT inside a void
// helper only returns from the helper, so the calling test goes on after a failed open.
void EscreverBytes(const QString& caminho, const QByteArray& dados) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(dados);
}

}  // namespace

// Each expected group is the character's code-page number times 58213, padded with zeros to eight
// digits. For example, "\x01" gives 00058213 and "€" (0x80, that is 128) gives 128 × 58213 =
// 7451264, stored as 07451264. The empty text gives the empty text.
TEST(Encriptacao, ScramblesEachCharacterIntoEightDigits) {
  const struct {
    QString plano;
    QString encriptado;
  } casos[] = {
      {QString(), QString()},
      {QStringLiteral("A"), QStringLiteral("03783845")},  // 65 * 58213
      {QStringLiteral("\x01"), QStringLiteral("00058213")},
      {QStringLiteral("ÿ"), QStringLiteral("14844315")},   // 255 still fits in eight digits
      {QStringLiteral("€"), QStringLiteral("07451264")},   // 0x80 in the code page
      {QStringLiteral("中"), QStringLiteral("03667419")},  // outside the code page: "?"
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Encriptar(c.plano), c.encriptado) << c.plano.toStdString();
  }
}

// Characters that matter in paths, INI lines and connection strings (backslashes, semicolons,
// equals signs and both quote kinds) come back unchanged, as do the accented letters the code page
// holds.
TEST(Encriptacao, RoundTripsPortugueseText) {
  for (const QString& s : {QStringLiteral("malto1986"), QStringLiteral("Ação çé Õ ü"),
                           QStringLiteral("\\\\servidor\\tabrivo"), QStringLiteral("p;w=d'\"x")}) {
    EXPECT_EQ(Desencriptar(Encriptar(s)), s);
  }
}

// The number of groups is the length divided by eight, rounded to the nearest whole number with
// halves going to the even one: 4 → 0.5 → 0, 12 → 1.5 → 2, 20 → 2.5 → 2. A short last group is
// read as it stands, so a trailing "0000" gives character 0. Any bad group empties the whole
// result.
TEST(Encriptacao, UnscramblingOddAndBadInput) {
  const struct {
    QString entrada;
    QString esperado;
  } casos[] = {
      {QStringLiteral("0378"), QString()},  // 4 characters: no group
      {QStringLiteral("03783845"), QStringLiteral("A")},
      {QStringLiteral("037838450000"), QStringLiteral("A") + QChar(0)},  // 12 characters: two groups
      {QStringLiteral("03783845037838450378"), QStringLiteral("AA")},    // 20 characters: 2.5 -> 2
      {QStringLiteral("0378384503783845037"), QStringLiteral("AA")},     // 19 -> 2.375 -> 2
      {QStringLiteral("0378384X"), QString()},                           // not a number
      {QStringLiteral("03783845abcdefgh"), QString()},                   // what was decoded is dropped
      {QStringLiteral("99999999"), QString()},                           // quotient above 255
      {QStringLiteral("-3783845"), QString()},                           // below 0
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Desencriptar(c.entrada), c.esperado) << c.entrada.toStdString();
  }
}

// Each test gets its own temporary folder, so the path from ficheiro() starts out absent and goes
// away with the folder when the test ends.
class Ini : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString ficheiro() const { return dir.filePath(QStringLiteral("tabrivo.ini")); }
};

// LerIni returns false and leaves the output as it was when the file, section or key is missing,
// and also for an empty value. A key from another section ("X" under [Outra]) is not found under
// [BD]. Section and key names match without regard to case, and spaces around the key and value
// are trimmed, so "Porta =  3307  " reads as "3307".
TEST_F(Ini, MissingFileSectionOrKeyLeavesValueUntouched) {
  QString v = QStringLiteral("antes");
  EXPECT_FALSE(LerIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Servidor"), v));
  EXPECT_EQ(v, QStringLiteral("antes"));
  EscreverBytes(ficheiro(), "[BD]\r\nServidor=\r\nPorta =  3307  \r\n[Outra]\r\nX=1\r\n");
  EXPECT_FALSE(LerIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Servidor"), v));  // empty = absent
  EXPECT_FALSE(LerIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("X"), v));
  EXPECT_EQ(v, QStringLiteral("antes"));
  EXPECT_TRUE(LerIni(ficheiro(), QStringLiteral("bd"), QStringLiteral("PORTA"), v));
  EXPECT_EQ(v, QStringLiteral("3307"));
}

// The first write creates the file and the section. The second write, with a different case in
// both names, replaces that one line instead of adding another. A new section is appended with
// CRLF line ends.
TEST_F(Ini, WriteCreatesFileSectionAndKeyAndMatchesNamesWithoutCase) {
  EXPECT_TRUE(
      EscreverIni(ficheiro(), QStringLiteral("Admin"), QStringLiteral("password"), QStringLiteral("1")));
  EXPECT_TRUE(
      EscreverIni(ficheiro(), QStringLiteral("ADMIN"), QStringLiteral("Password"), QStringLiteral("2")));
  EXPECT_TRUE(EscreverIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Porta"), QStringLiteral("3")));
  QString v;
  EXPECT_TRUE(LerIni(ficheiro(), QStringLiteral("admin"), QStringLiteral("PASSWORD"), v));
  EXPECT_EQ(v, QStringLiteral("2"));
  const QByteArray bytes = LerBytes(ficheiro());
  // Counting "assword=" catches both "password=" and "Password=", so a duplicate line in either
  // case would show up.
  EXPECT_EQ(bytes.count("assword="), 1) << bytes.constData();  // one key, rewritten in place
  EXPECT_TRUE(bytes.contains("[BD]\r\nPorta=3\r\n"));
  // Readable by its owner only, and no temporary file left behind.
  EXPECT_EQ(QFile::permissions(ficheiro()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("tabrivo.ini")});
}

// Lines the write does not touch, including a comment and a blank line, are kept in place. Values
// go to disk in Windows-1252: the existing byte 0xF3 reads back as "ó", and "Ação" is stored as
// the single bytes 0xE7 and 0xE3 rather than UTF-8 pairs.
TEST_F(Ini, KeepsOtherLinesAndWritesWindows1252) {
  EscreverBytes(ficheiro(),
                "; comentario\r\n[COPIAS]\r\nCaminho=/srv/c\xF3pias\r\n\r\n[BD]\r\nServidor=1\r\n");
  EXPECT_TRUE(EscreverIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Nome"), QStringLiteral("Ação")));
  QString v;
  EXPECT_TRUE(LerIni(ficheiro(), QStringLiteral("COPIAS"), QStringLiteral("caminho"), v));
  EXPECT_EQ(v, QStringLiteral("/srv/cópias"));
  EXPECT_TRUE(LerIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Nome"), v));
  EXPECT_EQ(v, QStringLiteral("Ação"));
  const QByteArray bytes = LerBytes(ficheiro());
  EXPECT_TRUE(bytes.startsWith("; comentario\r\n"));
  EXPECT_TRUE(bytes.contains("Nome=A\xE7\xE3o\r\n"));
}

// Seventy characters scramble to 560 digits, but a read gives back only 499 characters. 499 / 8 =
// 62.375 rounds to 62 groups, so the value unscrambles to the first 62 characters. Exactly 62
// characters (496 digits) fit under that limit and survive a write and read unchanged.
TEST_F(Ini, LongValuesComeBackCutTo62Characters) {
  const QString longo = QStringLiteral("x").repeated(70);
  EscreverIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Password"), Encriptar(longo));
  QString v;
  ASSERT_TRUE(LerIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Password"), v));
  EXPECT_EQ(v.size(), 499);
  EXPECT_EQ(Desencriptar(v), longo.left(62));
  EscreverIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Password"), Encriptar(longo.left(62)));
  ASSERT_TRUE(LerIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Password"), v));
  EXPECT_EQ(Desencriptar(v), longo.left(62));
}

// EscreverIni answers true even when the path cannot be written. The failure shows only as one
// warning through the given interaction, and the section and key appear in it with their spaces
// trimmed (" BD " shows as [BD]).
TEST_F(Ini, WriteFailureWarnsAndStillAnswersTrue) {
  teste::InteracaoTeste aviso;
  const QString impossivel = dir.filePath(QStringLiteral("nao/existe/tabrivo.ini"));
  EXPECT_TRUE(EscreverIni(impossivel, QStringLiteral(" BD "), QStringLiteral(" Porta "), QStringLiteral("1"),
                          &aviso));
  ASSERT_EQ(aviso.mensagens.size(), 1);
  EXPECT_EQ(aviso.mensagens[0].titulo, QStringLiteral("AVISO"));
  EXPECT_EQ(aviso.mensagens[0].icone, Icone::Aviso);
  EXPECT_EQ(aviso.mensagens[0].texto, QStringLiteral("Ficheiro ") + impossivel +
                                          QStringLiteral(" não existe ou inválido\nActualização abortada\n"
                                                         "Entrada: [BD] Porta"));
}

TEST_F(Ini, ConnectionSettingsDefaultsAndRoundTrip) {
  // Both lambdas list the six settings in the same order: server, database, user, password, port,
  // central folder. padrao reads them from a newly built object and valores from a given one. Only
  // indices 1 to 4 have fixed defaults here; the central folder default only has to start with two
  // backslashes.
  const auto padrao = [] {
    clsLigacaoBD d;
    return QStringList{d.Servidor(), d.Basedados(), d.Utilizador(),
                       d.Password(), d.Porta(),     d.CaminhoCentral()};
  };
  const auto valores = [](const clsLigacaoBD& d) {
    return QStringList{d.Servidor(), d.Basedados(), d.Utilizador(),
                       d.Password(), d.Porta(),     d.CaminhoCentral()};
  };
  const QStringList defaults = padrao();
  EXPECT_EQ(defaults.mid(1, 4), (QStringList{QStringLiteral("ckrkbmvfl"), QStringLiteral("tabrivo"),
                                             QStringLiteral("malto1986"), QStringLiteral("3306")}));
  EXPECT_TRUE(defaults[5].startsWith(QStringLiteral("\\\\")));

  // Missing, empty and out-of-range values give the defaults (binary files are an error,
  // below).
  for (const QByteArray& conteudo :
       {QByteArray(), QByteArray("[[[ = = \n\r\n"), QByteArray("[BD]\r\nServidor=\r\n"),
        QByteArray("[BD]\r\nPorta=99999999\r\n")}) {
    // Each content replaces the whole file, and a fresh object reads it, so no case carries over
    // into the next.
    EscreverBytes(ficheiro(), conteudo);
    clsLigacaoBD d;
    d.ReadFromINI(ficheiro());
    QStringList esperado = defaults;
    if (conteudo.contains("99999999")) esperado[4] = QString();  // a value that does not unscramble
    EXPECT_EQ(valores(d), esperado) << conteudo.constData();
  }

  clsLigacaoBD d;
  // Server and port are written empty; after reading them back they must show the defaults, not
  // empty text.
  d.setServidor(QString());
  d.setBasedados(QStringLiteral("gestão"));
  d.setPassword(QStringLiteral("a;b"));
  d.setPorta(QString());
  d.setCaminhoCentral(QStringLiteral("/srv/tabrivo"));
  d.WriteToINI(ficheiro());
  const QByteArray bytes = LerBytes(ficheiro());
  EXPECT_FALSE(bytes.contains("srv")) << "values are stored scrambled";
  clsLigacaoBD lido;
  lido.ReadFromINI(ficheiro());
  // Empty values read as absent: the defaults stay.
  EXPECT_EQ(valores(lido), (QStringList{defaults[0], QStringLiteral("gestão"), defaults[2],
                                        QStringLiteral("a;b"), defaults[4], QStringLiteral("/srv/tabrivo")}));
}

// A settings file that exists but cannot be trusted is an error that names it: reading
// it raises (so no built-in value stands in for its keys) and writing leaves it as it is.
TEST_F(Ini, UntrustedFilesAreErrorsAndAreNeverRewritten) {
  // preparar builds one kind of untrusted file at the path, and motivo is the phrase its error
  // description must contain. A case that leaves nothing at the path is skipped by the check
  // below.
  const struct {
    const char* caso;
    std::function<void(const QString&)> preparar;
    const char* motivo;
  } casos[] = {
      {"a folder in its place", [](const QString& f) { ASSERT_TRUE(QDir().mkdir(f)); }, "é uma pasta"},
      {"binary data",
       [](const QString& f) {
         EscreverBytes(f, QByteArray("[BD]\r\nServidor=1\r\n") + QByteArray(1, '\0') + "\xff\x1b[0m");
       },
       "dados binários"},
      {"a byte-order mark before what is not UTF-8",
       [](const QString& f) { EscreverBytes(f, "\xEF\xBB\xBF[COPIAS]\r\nCaminho=c\xF3pias\r\n"); }, "UTF-8"},
      {"a link to nothing",
       [this](const QString& f) { ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("sumido.ini")), f)); },
       "não pode ser lido"},
      // Without read permission: a root process reads it all the same, so this case only
      // runs for other users (the folder above fails for everyone).
      {"no read permission",
       [](const QString& f) {
         // When running as root, a file without read permission can still be read, so this case
         // creates nothing.
         if (geteuid() == 0) return;
         EscreverBytes(f, "[BD]\r\nServidor=1\r\n");
         ASSERT_TRUE(QFile::setPermissions(f, QFileDevice::WriteOwner));
       },
       "não pode ser lido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QTemporaryDir pasta;
    const QString f = pasta.filePath(QStringLiteral("tabrivo.ini"));
    c.preparar(f);
    // QFileInfo::exists follows links, so it reports a dangling link as absent. isSymLink is
    // therefore checked first, so only a path with nothing at all is skipped.
    if (!QFileInfo(f).isSymLink() && !QFileInfo::exists(f)) continue;  // not for this user
    // The bytes are taken before any call so the end of the loop can prove the refused write
    // changed nothing.
    const QByteArray antes = LerBytes(f);

    // VerificarFicheiroIni must throw ErroTabrivo with a description that names both the file and
    // the reason; returning normally counts as a failure.
    try {
      VerificarFicheiroIni(f);
      ADD_FAILURE() << "accepted";
    } catch (const ErroTabrivo& e) {
      EXPECT_TRUE(e.Descricao().contains(f)) << e.Descricao().toStdString();
      EXPECT_TRUE(e.Descricao().contains(QString::fromUtf8(c.motivo))) << e.Descricao().toStdString();
    }
    QString v;
    // A missing file makes LerIni answer false, but an untrusted one raises, and so does
    // ReadFromINI. No default is used in place of its keys.
    EXPECT_THROW(LerIni(f, QStringLiteral("BD"), QStringLiteral("Servidor"), v), ErroTabrivo);
    clsLigacaoBD d;
    EXPECT_THROW(d.ReadFromINI(f), ErroTabrivo);

    teste::InteracaoTeste aviso;
    // The write still answers true and reports only through the same warning as an unwritable
    // path. Afterwards the bytes, the folder and the link are exactly as preparar left them, none
    // replaced by a regular file.
    EXPECT_TRUE(EscreverIni(f, QStringLiteral("BD"), QStringLiteral("Porta"), QStringLiteral("1"), &aviso));
    EXPECT_EQ(aviso.Textos(), QStringList{QStringLiteral("Ficheiro ") + f +
                                          QStringLiteral(" não existe ou inválido\nActualização abortada\n"
                                                         "Entrada: [BD] Porta")});
    EXPECT_EQ(LerBytes(f), antes);
    EXPECT_EQ(QFileInfo(f).isDir(), QString::fromUtf8(c.caso) == QStringLiteral("a folder in its place"));
    EXPECT_EQ(QFileInfo(f).isSymLink(), QString::fromUtf8(c.caso) == QStringLiteral("a link to nothing"));
  }
}

// A byte-order mark at the start is skipped: the first section is read, and a write keeps
// every other key (the file is then stored in its own code page).
TEST_F(Ini, ByteOrderMarkIsSkipped) {
  // The file starts with a UTF-8 byte-order mark and holds "ó" as the UTF-8 pair 0xC3 0xB3. The
  // file passes the check, and the mark does not hide the [BD] header. After the write the mark is
  // gone, Porta sits at the end of [BD], and "ó" becomes the single byte 0xF3.
  EscreverBytes(ficheiro(), "\xEF\xBB\xBF[BD]\r\nServidor=" + Encriptar(QStringLiteral("srv")).toLatin1() +
                                "\r\n[COPIAS]\r\nCaminho=/c\xC3\xB3pias\r\n");
  VerificarFicheiroIni(ficheiro());
  clsLigacaoBD d;
  d.ReadFromINI(ficheiro());
  EXPECT_EQ(d.Servidor(), QStringLiteral("srv"));
  EXPECT_TRUE(EscreverIni(ficheiro(), QStringLiteral("BD"), QStringLiteral("Porta"), QStringLiteral("1")));
  EXPECT_EQ(LerBytes(ficheiro()), "[BD]\r\nServidor=" + Encriptar(QStringLiteral("srv")).toLatin1() +
                                      "\r\nPorta=1\r\n[COPIAS]\r\nCaminho=/c\xF3pias\r\n");
}

// DesencriptarIntegro accepts only what Encriptar could have produced. It refuses the empty text,
// cut groups, blanks, signs, non-digits, a group that is not an exact multiple, and any value that
// unscrambles to the empty text. On success its output equals Desencriptar's; on refusal the
// output is not checked.
TEST(Encriptacao, IntactValuesAreExactlyWhatEncriptarWrites) {
  const struct {
    QString guardado;
    bool integro;
  } casos[] = {
      {Encriptar(QStringLiteral("pilum")), true},
      {Encriptar(QStringLiteral("Ação€")), true},
      {QString(), false},
      {QStringLiteral("0378"), false},           // unscrambles to the empty text
      {QStringLiteral("99999999"), false},       // beyond the code page: also empty
      {QStringLiteral("03783846"), false},       // not a multiple: a digit changed
      {QStringLiteral("0378384503783"), false},  // a group cut short
      {QStringLiteral("0378384 "), false},       // a blank is not a digit
      {QStringLiteral("+3783845"), false},
      {QStringLiteral("$argon2id$v=19$m"), false},  // a hash is not a scrambled value
  };
  for (const auto& c : casos) {
    QString plano = QStringLiteral("antes");
    EXPECT_EQ(DesencriptarIntegro(c.guardado, plano), c.integro) << c.guardado.toStdString();
    if (c.integro) {
      EXPECT_EQ(plano, Desencriptar(c.guardado));
    }
  }
}

// A value that the code page would store altered is refused before any key is written.
TEST_F(Ini, ValuesOutsideTheCodePageAreRefused) {
  // ForaDeWindows1252 returns each character the code page cannot hold, once and in order, or the
  // empty text when all fit. In "łódź ł 🔑", "ó" fits and the second "ł" is not repeated, giving
  // "łź🔑".
  EXPECT_EQ(ForaDeWindows1252(QStringLiteral("Ação € ?")), QString());
  EXPECT_EQ(ForaDeWindows1252(QStringLiteral("łódź ł 🔑")), QStringLiteral("łź🔑"));

  const struct {
    const char* caso;
    // The member pointer picks which setter gets the value outside the code page, so one loop
    // covers both settings.
    void (clsLigacaoBD::*definir)(const QString&);
    QString valor;
    const char* mensagem;
  } casos[] = {
      {"password", &clsLigacaoBD::setPassword, QStringLiteral("chave-ł"), "A password da base de dados"},
      {"folder", &clsLigacaoBD::setCaminhoCentral, QStringLiteral("/srv/Ŝ"), "O valor de CaminhoCentral"},
  };
  // Each case sets a valid server plus one value outside the code page. WriteToINI must throw
  // before anything is written, so the file never comes to exist. The description starts with the
  // setting's name and never quotes the password.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    clsLigacaoBD d;
    d.setServidor(QStringLiteral("novo"));
    (d.*c.definir)(c.valor);
    try {
      d.WriteToINI(ficheiro());
      ADD_FAILURE() << "written";
    } catch (const ErroTabrivo& e) {
      EXPECT_TRUE(e.Descricao().startsWith(QString::fromUtf8(c.mensagem))) << e.Descricao().toStdString();
      EXPECT_FALSE(e.Descricao().contains(QStringLiteral("chave"))) << "a password is never shown";
    }
    EXPECT_FALSE(QFile::exists(ficheiro()));
  }
}
