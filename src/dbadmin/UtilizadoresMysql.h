#pragma once

#include <QString>

namespace tabrivo {

// The passwords of the product's two server accounts: section CONTAS of the settings
// file, keys PasswordTabrivo and PasswordBackup, scrambled like section BD; each absent
// key gives its built-in default.
struct PasswordsContas {
  QString tabrivo;
  QString backup;
};
PasswordsContas LerPasswordsContas(const QString& ficheiroIni);

// Logged in as root on the server's database "mysql", gives the accounts 'tabrivo'@'%'
// and 'backup'@'%' every privilege on every database, with the grant option, and the
// passwords given. Works on MariaDB and on MySQL 8 (the account is created when missing
// and its password set before the grant); running it again only sets the same again.
// An empty porta means 3306. A server error raises ErroTabrivo with its description;
// the first account may already be done when the second fails.
void CriarUtilizadoresMysql(const QString& servidor, const QString& passwordRoot, const QString& porta,
                            const PasswordsContas& passwords);

}  // namespace tabrivo
