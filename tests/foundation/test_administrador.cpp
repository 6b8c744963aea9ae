// The administrator credentials of section Admin: what lets a password in, and what never does.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "foundation/Administrador.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"

using namespace tabrivo;

namespace {

// Each stored password entry with the passwords tried against it. A damaged entry (neither
// a hash nor a value that Encriptar wrote) lets nothing in: not the empty password it
// unscrambles to, not the built-in one.
TEST(Administrador, DamagedPasswordEntriesLetNothingIn) {
  const QString hash = GerarHashPassword(QStringLiteral("Toga#2024"));
  const struct {
    const char* caso;
    QString guardado;  // empty: no entry
    QStringList entram;
    QStringList naoEntram;
  } casos[] = {
      {"no entry: the built-in password", QString(), {"pilum"}, {"", "Pilum"}},
      {"scrambled", Encriptar("Toga#2024"), {"Toga#2024"}, {"", "pilum", "toga#2024"}},
      {"hash", hash, {"Toga#2024"}, {"", "pilum"}},
      {"too short to hold a character", "1234", {}, {"", "pilum"}},
      {"digits beyond the code page", "99999999", {}, {"", "pilum", "\x01"}},
      {"a digit changed", "03783846", {}, {"", "pilum", "A"}},
      {"letters", "segredo", {}, {"", "pilum", "segredo"}},
      {"a hash cut short", hash.left(40), {}, {"", "pilum", "Toga#2024"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QTemporaryDir pasta;
    const QString ini = pasta.filePath(QStringLiteral("tabrivo.ini"));
    EscreverIni(ini, QStringLiteral("Admin"), QStringLiteral("Username"), Encriptar(QStringLiteral("admin")));
    if (!c.guardado.isEmpty())
      EscreverIni(ini, QStringLiteral("Admin"), QStringLiteral("Password"), c.guardado);
    for (const QString& p : c.entram) {
      EXPECT_TRUE(VerificarLoginAdministrador(ini, QStringLiteral("admin"), p)) << p.toStdString();
    }
    for (const QString& p : c.naoEntram) {
      EXPECT_FALSE(VerificarPasswordAdministrador(ini, p)) << p.toStdString();
      EXPECT_FALSE(VerificarLoginAdministrador(ini, QStringLiteral("admin"), p)) << p.toStdString();
    }
    // Nor can the password be changed from a damaged entry.
    if (c.entram.isEmpty())
      EXPECT_EQ(MudarPasswordAdministrador(ini, QString(), QStringLiteral("nova1"), QStringLiteral("nova1")),
                ResultadoMudarPassword::AntigaErrada);
  }
}

// A damaged name entry lets nobody in, even with the right password.
TEST(Administrador, DamagedNameEntryLetsNobodyIn) {
  QTemporaryDir pasta;
  const QString ini = pasta.filePath(QStringLiteral("tabrivo.ini"));
  EscreverIni(ini, QStringLiteral("Admin"), QStringLiteral("Password"),
              Encriptar(QStringLiteral("Toga#2024")));
  for (const QString& nome : {QStringLiteral("0000"), QStringLiteral("admin")}) {
    EscreverIni(ini, QStringLiteral("Admin"), QStringLiteral("Username"), nome);
    EXPECT_EQ(UtilizadorAdministrador(ini), QString());
    for (const QString& tentado : {QString(), QStringLiteral("admin")})
      EXPECT_FALSE(VerificarLoginAdministrador(ini, tentado, QStringLiteral("Toga#2024")))
          << nome.toStdString();
  }
}

// The administrator password is kept as a hash of its UTF-8 form, not through the settings
// file's code page: any character survives, and the form the code page would leave of it
// does not get in.
TEST(Administrador, PasswordsBeyondTheCodePageSurvive) {
  QTemporaryDir pasta;
  const QString ini = pasta.filePath(QStringLiteral("tabrivo.ini"));
  const QString nova = QStringLiteral("Żółw-łódź-🔑");
  ASSERT_EQ(MudarPasswordAdministrador(ini, QStringLiteral("pilum"), nova, nova),
            ResultadoMudarPassword::Mudada);
  EXPECT_TRUE(VerificarLoginAdministrador(ini, QStringLiteral("admin"), nova));
  EXPECT_FALSE(VerificarLoginAdministrador(ini, QStringLiteral("admin"), QStringLiteral("?ó?w-?ód?-??")));
}

}  // namespace
