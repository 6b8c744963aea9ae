#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace tabrivo {

class Interacao;
class Ligacao;

// One of the product's server accounts and the password it is to get.
struct ContaServidor {
  QString utilizador;  // "tabrivo", "backup"
  QString maquina;     // "%": from any host
  QString password;
  QString origem;           // where the password comes from, as the plan tells it
  QString chave;            // its key in section CONTAS of the settings file
  QString passwordOmissao;  // the program's built-in password of this account

  // The password is still the program's built-in one, known to anyone who has the program.
  bool PasswordDeOrigem() const { return password == passwordOmissao; }
  // 'utilizador'@'maquina'
  QString Nome() const;
};

// The product's two accounts, 'tabrivo'@'%' and 'backup'@'%', with the passwords of the
// settings file: section CONTAS, keys PasswordTabrivo and PasswordBackup, scrambled like
// section BD. An absent key gives the built-in password (Predefinicoes::PasswordBD,
// Predefinicoes::PasswordBackup). A file that cannot be read raises ErroTabrivo.
std::vector<ContaServidor> ContasProduto(const QString& ficheiroIni);

// Writes the accounts' passwords into section CONTAS (scrambled). A write failure goes
// to aviso.
void GuardarPasswordsContas(const QString& ficheiroIni, const std::vector<ContaServidor>& contas,
                            Interacao* aviso = nullptr);

// What a run does, one line per account: the account and its host, the rights it gets,
// and where its password comes from, with a warning when it is the built-in one.
QStringList DescreverContas(const std::vector<ContaServidor>& contas);

struct ParametrosContas {
  QString servidor;
  QString passwordRoot;
  QString porta;  // empty: 3306
  std::vector<ContaServidor> contas;
};

struct ResultadoContas {
  QStringList linhas;  // one per account: what was done
};

// Logged in as root on the server's database "mysql": each account that does not exist is
// created with its password; for each one that exists the person is asked whether its
// password is to be changed (No keeps the password it has, Cancel stops before anything
// is changed). When an account would get its built-in password the person is asked
// first. Then each account gets every privilege on every database, with the grant option.
// All questions come before the first change. Works on MariaDB and on MySQL 8. An empty
// porta means 3306. A server error raises ErroTabrivo with its description (the first
// account may already be done when the second fails); a refusal raises ErroTabrivo.
ResultadoContas CriarUtilizadoresMysql(const ParametrosContas& parametros, Interacao& interacao);

// A text as a string literal of SQL, right for the current sql_mode of the connection's
// session: a backslash is doubled unless NO_BACKSLASH_ESCAPES is on. For the statements
// that take no placeholders (account names and passwords of CREATE USER / ALTER USER).
QString LiteralTexto(Ligacao& ligacao, const QString& texto);

}  // namespace tabrivo
