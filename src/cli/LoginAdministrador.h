#pragma once

#include <QString>

namespace tabrivo::cli {

// Where the administrator's credentials come from on the command line.
struct OrigemLogin {
  QString utilizador;        // --utilizador; empty: the name stored in the settings
  QString ficheiroPassword;  // --password-ficheiro; empty: not given
};

struct CredenciaisAdministrador {
  QString utilizador;
  QString password;
};

// The name of the environment variable that may hold the administrator password.
inline constexpr char kVariavelPassword[] = "TABRIVO_ADMIN_PASSWORD";

// The administrator login of tabrivoctl against ficheiroIni. The password comes from the
// file (its first line), else from TABRIVO_ADMIN_PASSWORD, else from a prompt with the
// echo off when standard input is a terminal. A wrong password raises "Password
// inválida!" at once, except at the prompt, which asks again until the input ends.
// Raises ErroTabrivo; returns the credentials that passed.
CredenciaisAdministrador EntrarComoAdministrador(const QString& ficheiroIni, const OrigemLogin& origem);

}  // namespace tabrivo::cli
