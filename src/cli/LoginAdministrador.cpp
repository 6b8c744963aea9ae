/*
 * Logs the administrator in for tabrivoctl. The name comes from --utilizador, or else from the
 * settings file. The password comes from a file, else the environment variable, else a hidden
 * prompt. Each candidate is checked against the settings with VerificarLoginAdministrador.
 */
#include "cli/LoginAdministrador.h"

#include <optional>

#include "cli/Saida.h"
#include "cli/Terminal.h"
#include "foundation/Administrador.h"
#include "foundation/ErroTabrivo.h"

namespace tabrivo::cli {

namespace {

const QString kPasswordInvalida = QStringLiteral("Password inválida!");

}  // namespace

CredenciaisAdministrador EntrarComoAdministrador(const QString& ficheiroIni, const OrigemLogin& origem) {
  CredenciaisAdministrador c;
  c.utilizador = origem.utilizador.isEmpty() ? UtilizadorAdministrador(ficheiroIni) : origem.utilizador;

  std::optional<QString> dada;
  // A password file on the command line wins even when the variable is also set, and an empty
  // variable counts as not set.
  if (!origem.ficheiroPassword.isEmpty())
    dada = LerPrimeiraLinha(origem.ficheiroPassword);
  else if (!qEnvironmentVariableIsEmpty(kVariavelPassword))
    dada = qEnvironmentVariable(kVariavelPassword);

  if (dada) {
    if (!VerificarLoginAdministrador(ficheiroIni, c.utilizador, *dada)) throw ErroTabrivo(kPasswordInvalida);
    c.password = *dada;
    return c;
  }

  if (!EntradaETerminal())
    throw ErroTabrivo(
        QStringLiteral("Falta a password do administrador: use --password-ficheiro FICHEIRO, a variável %1 "
                       "ou corra num terminal.")
            .arg(QLatin1String(kVariavelPassword)));
  for (;;) {
    const std::optional<QString> escrita =
        LerLinha(QStringLiteral("Password de %1: ").arg(c.utilizador), /*oculta=*/true);
    // The end of input at the prompt gives up instead of asking again.
    if (!escrita) throw ErroTabrivo(QStringLiteral("Login cancelado."));
    if (VerificarLoginAdministrador(ficheiroIni, c.utilizador, *escrita)) {
      c.password = *escrita;
      return c;
    }
    Erros() << kPasswordInvalida << Qt::endl;
  }
}

}  // namespace tabrivo::cli
