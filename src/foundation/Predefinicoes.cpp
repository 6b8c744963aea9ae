/*
 * Gives each built-in console value through Valor, which prefers its environment variable whenever
 * that variable is set.
 */
#include "foundation/Predefinicoes.h"

#include <QtGlobal>

namespace tabrivo {

namespace {

QString Valor(const char* variavel, const char* omissao) {
  // A variable that is set but empty still wins, so the result is an empty value, not the built-in
  // one.
  if (qEnvironmentVariableIsSet(variavel)) return qEnvironmentVariable(variavel);
  return QString::fromUtf8(omissao);
}

}  // namespace

QString Predefinicoes::Servidor() { return Valor("TABRIVO_PREDEF_SERVIDOR", "localhost"); }
QString Predefinicoes::Basedados() { return Valor("TABRIVO_PREDEF_BASEDADOS", "ckrkbmvfl"); }
QString Predefinicoes::Utilizador() { return Valor("TABRIVO_PREDEF_UTILIZADOR", "tabrivo"); }
QString Predefinicoes::PasswordBD() { return Valor("TABRIVO_PREDEF_PASSWORD_BD", "malto1986"); }
QString Predefinicoes::Porta() { return Valor("TABRIVO_PREDEF_PORTA", "3306"); }
QString Predefinicoes::CaminhoCentral() {
  // The built-in central path is written with backslashes; SistemaFicheiros::CaminhoLocal turns
  // them into slashes off Windows.
  return Valor("TABRIVO_PREDEF_CAMINHO_CENTRAL", "\\\\servidor\\tabrivo");
}
QString Predefinicoes::AdminUtilizador() { return Valor("TABRIVO_PREDEF_ADMIN_UTILIZADOR", "admin"); }
QString Predefinicoes::AdminPassword() { return Valor("TABRIVO_PREDEF_ADMIN_PASSWORD", "pilum"); }
QString Predefinicoes::PasswordBackup() { return Valor("TABRIVO_PREDEF_PASSWORD_BACKUP", "dervan"); }

}  // namespace tabrivo
