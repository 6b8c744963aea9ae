#pragma once

#include <QString>

namespace tabrivo {

// The built-in values of the console, written once here. Each can be replaced without
// rebuilding: the environment variable named beside it wins over the built-in value.
// (The values themselves are the product's documented defaults.)
struct Predefinicoes {
  static QString Servidor();         // TABRIVO_PREDEF_SERVIDOR
  static QString Basedados();        // TABRIVO_PREDEF_BASEDADOS
  static QString Utilizador();       // TABRIVO_PREDEF_UTILIZADOR
  static QString PasswordBD();       // TABRIVO_PREDEF_PASSWORD_BD
  static QString Porta();            // TABRIVO_PREDEF_PORTA
  static QString CaminhoCentral();   // TABRIVO_PREDEF_CAMINHO_CENTRAL
  static QString AdminUtilizador();  // TABRIVO_PREDEF_ADMIN_UTILIZADOR
  static QString AdminPassword();    // TABRIVO_PREDEF_ADMIN_PASSWORD
  static QString PasswordBackup();   // TABRIVO_PREDEF_PASSWORD_BACKUP (the backup account)
};

}  // namespace tabrivo
