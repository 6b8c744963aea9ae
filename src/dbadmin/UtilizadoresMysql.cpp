#include "dbadmin/UtilizadoresMysql.h"

#include "foundation/Predefinicoes.h"
#include "foundation/modADO.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"

namespace tabrivo {

namespace {

QString LerPassword(const QString& ficheiroIni, const QString& chave, const QString& omissao) {
  QString valor;
  if (!LerIni(ficheiroIni, QStringLiteral("CONTAS"), chave, valor)) return omissao;
  return Desencriptar(valor);
}

void PrepararConta(Ligacao& ligacao, const QString& utilizador, const QString& password) {
  // CREATE USER and GRANT take no placeholders: the names and the password go as literals
  // escaped by the driver.
  const QString conta =
      CitarTexto(ligacao, utilizador) + QStringLiteral("@") + CitarTexto(ligacao, QStringLiteral("%"));
  const QString senha = CitarTexto(ligacao, password);
  Executar(ligacao,
           QStringLiteral("CREATE USER IF NOT EXISTS ") + conta + QStringLiteral(" IDENTIFIED BY ") + senha);
  Executar(ligacao, QStringLiteral("ALTER USER ") + conta + QStringLiteral(" IDENTIFIED BY ") + senha);
  Executar(ligacao,
           QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO ") + conta + QStringLiteral(" WITH GRANT OPTION"));
}

}  // namespace

PasswordsContas LerPasswordsContas(const QString& ficheiroIni) {
  return {LerPassword(ficheiroIni, QStringLiteral("PasswordTabrivo"), Predefinicoes::PasswordBD()),
          LerPassword(ficheiroIni, QStringLiteral("PasswordBackup"), Predefinicoes::PasswordBackup())};
}

void CriarUtilizadoresMysql(const QString& servidor, const QString& passwordRoot, const QString& porta,
                            const PasswordsContas& passwords) {
  QString p = porta;
  Ligacao ligacao = AbrirLigacao(servidor, QStringLiteral("mysql"), QStringLiteral("root"), passwordRoot, p);
  PrepararConta(ligacao, QStringLiteral("tabrivo"), passwords.tabrivo);
  PrepararConta(ligacao, QStringLiteral("backup"), passwords.backup);
  FecharLigacao(ligacao);
}

}  // namespace tabrivo
