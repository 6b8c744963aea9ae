/*
 * Checks and changes the administrator name and password kept in section Admin of a settings file.
 * LerEntrada reads one key and sorts it into absent, argon2 hash, text that DesencriptarIntegro
 * accepts, or damaged. Each public check then picks its answer from that sort, falling back to
 * Predefinicoes when the key is absent. A change writes the built-in name through Encriptar and
 * the new password as a libsodium hash, so later reads of the password take the Hash path.
 * libsodium is started on first use by either hash function.
 */
#include "foundation/Administrador.h"

#include <sodium.h>

#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modIni.h"

namespace tabrivo {

namespace {

const QString kSeccao = QStringLiteral("Admin");

void IniciarSodium() {
  // The static runs sodium_init once per process, on the first call of either hash function; a
  // failed start is kept and thrown again on every later call.
  static const int estado = sodium_init();
  if (estado < 0) throw ErroTabrivo(QStringLiteral("Não foi possível iniciar a biblioteca criptográfica."));
}

// What section Admin holds for a key: absent (the built-in value stands), intact, or
// damaged (neither a hash nor a value that Encriptar wrote). A damaged entry matches
// nothing, so no password, the empty one included, gets in through it.
struct EntradaAdmin {
  enum { Ausente, Hash, Texto, Danificada } tipo = Ausente;
  QString valor;  // the hash, or the plain text
};

EntradaAdmin LerEntrada(const QString& ficheiroIni, const QString& chave) {
  EntradaAdmin e;
  QString guardado;
  if (!LerIni(ficheiroIni, kSeccao, chave, guardado)) return e;
  // A hash is recognised first, so a value starting with $argon2 is never handed to
  // DesencriptarIntegro here.
  if (EHashPassword(guardado)) {
    e.tipo = EntradaAdmin::Hash;
    e.valor = guardado;
  } else if (DesencriptarIntegro(guardado, e.valor)) {
    e.tipo = EntradaAdmin::Texto;
  } else {
    e.tipo = EntradaAdmin::Danificada;
  }
  return e;
}

}  // namespace

QString UtilizadorAdministrador(const QString& ficheiroIni) {
  const EntradaAdmin e = LerEntrada(ficheiroIni, QStringLiteral("Username"));
  // Only a name that decrypts is returned; a damaged entry, or a name stored as a hash, gives an
  // empty string.
  switch (e.tipo) {
    case EntradaAdmin::Ausente:
      return Predefinicoes::AdminUtilizador();
    case EntradaAdmin::Texto:
      return e.valor;
    default:
      return QString();
  }
}

bool VerificarPasswordAdministrador(const QString& ficheiroIni, const QString& password) {
  const EntradaAdmin e = LerEntrada(ficheiroIni, QStringLiteral("Password"));
  switch (e.tipo) {
    case EntradaAdmin::Ausente:
      // With no stored password, the built-in one (or its environment variable) is compared
      // exactly, case and blanks included.
      return password == Predefinicoes::AdminPassword();
    case EntradaAdmin::Hash:
      return VerificarHashPassword(e.valor, password);
    case EntradaAdmin::Texto:
      return e.valor == password;
    case EntradaAdmin::Danificada:
      break;
  }
  return false;
}

bool VerificarLoginAdministrador(const QString& ficheiroIni, const QString& utilizador,
                                 const QString& password) {
  const EntradaAdmin nome = LerEntrada(ficheiroIni, QStringLiteral("Username"));
  // A name stored as a hash or damaged refuses the login before the password is checked, so a
  // typed empty name cannot match the empty string UtilizadorAdministrador returns for those
  // entries.
  if (nome.tipo == EntradaAdmin::Danificada || nome.tipo == EntradaAdmin::Hash) return false;
  return VerificarPasswordAdministrador(ficheiroIni, password) &&
         utilizador == UtilizadorAdministrador(ficheiroIni);
}

QString MensagemMudarPassword(ResultadoMudarPassword resultado) {
  switch (resultado) {
    case ResultadoMudarPassword::AntigaErrada:
      return QStringLiteral("A password antiga não está correcta");
    case ResultadoMudarPassword::ConfirmacaoFalhou:
      return QStringLiteral("A confirmação da password nova falhou.");
    case ResultadoMudarPassword::NovaCurta:
      return QStringLiteral("A nova password deve ter pelo menos 4 letras ou números.");
    case ResultadoMudarPassword::Mudada:
      break;
  }
  return QString();
}

ResultadoMudarPassword MudarPasswordAdministrador(const QString& ficheiroIni, const QString& actual,
                                                  const QString& nova, const QString& confirmacao,
                                                  Interacao* aviso) {
  // The order sets the message: a wrong current password is reported even when the new one would
  // also be refused.
  if (!VerificarPasswordAdministrador(ficheiroIni, actual)) return ResultadoMudarPassword::AntigaErrada;
  if (nova != confirmacao) return ResultadoMudarPassword::ConfirmacaoFalhou;
  // Length counts characters after trimming, but the untrimmed nova is what gets hashed: "  ab  "
  // has 2 and is refused, while " abcd " passes and is stored with its blanks.
  if (nova.trimmed().size() < 4) return ResultadoMudarPassword::NovaCurta;
  // Every change also resets the name to the built-in one; the password goes in as a hash, so the
  // plain-text path of VerificarPasswordAdministrador no longer applies to it.
  EscreverIni(ficheiroIni, kSeccao, QStringLiteral("username"), Encriptar(Predefinicoes::AdminUtilizador()),
              aviso);
  EscreverIni(ficheiroIni, kSeccao, QStringLiteral("password"), GerarHashPassword(nova), aviso);
  return ResultadoMudarPassword::Mudada;
}

bool EHashPassword(const QString& valorGuardado) {
  return valorGuardado.startsWith(QLatin1String("$argon2"));
}

QString GerarHashPassword(const QString& password) {
  IniciarSodium();
  const QByteArray p = password.toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  // Interactive limits keep a login check quick; a nonzero result is reported as lack of memory.
  if (crypto_pwhash_str(hash, p.constData(), static_cast<unsigned long long>(p.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw ErroTabrivo(QStringLiteral("Memória insuficiente para proteger a password."));
  // The encoded result carries its own salt and parameters and is plain ASCII, so Latin-1 holds it
  // unchanged.
  return QString::fromLatin1(hash);
}

bool VerificarHashPassword(const QString& hash, const QString& password) {
  IniciarSodium();
  const QByteArray h = hash.toLatin1();
  const QByteArray p = password.toUtf8();
  // The salt and limits are read from the stored string itself, so hashes made with other
  // parameters still verify; a malformed hash gives false.
  return crypto_pwhash_str_verify(h.constData(), p.constData(), static_cast<unsigned long long>(p.size())) ==
         0;
}

}  // namespace tabrivo
