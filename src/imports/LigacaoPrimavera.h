#pragma once

#include <QString>

#include "foundation/modADO.h"

namespace tabrivo {

// Where the PRIMAVERA database is. The driver is the ODBC driver's registered name.
struct ParametrosLigacaoPrimavera {
  QString servidor;
  QString basedados;
  QString utilizador;
  QString password;
  QString porta;   // empty: the driver's own default
  QString driver;  // empty: DriverPrimavera()
};

// The ODBC driver named by the key Driver of section PRIMAVERA of the settings file, else
// "FreeTDS" (SQL Server through unixODBC).
QString DriverPrimavera();
// The port of key Porta of section PRIMAVERA, else the empty text.
QString PortaPrimavera();

// A value of an ODBC connection text, enclosed in braces with every "}" doubled, so that
// ";", "=", "{" and "}" in a password or a name reach the driver as they stand.
QString ValorOdbc(const QString& valor);

// "DRIVER={..};SERVER={..};PORT={..};DATABASE={..}" (PORT only when given). The user and
// the password follow it as ";UID={..};PWD={..}", added by Qt's driver, so that no value of
// theirs can turn the text into the name of a data source file. The password is never
// shown or logged.
QString TextoLigacaoOdbc(const ParametrosLigacaoPrimavera& p);

// Opens the connection through Qt's ODBC driver, without a data source name. Decimal values
// are read exactly (as the driver's plain text), never as binary floating point. A failure
// raises ErroTabrivo with the driver's description.
Ligacao AbrirBaseDadosPrimavera(const ParametrosLigacaoPrimavera& p);

}  // namespace tabrivo
