/*
 * Holds the program-wide database connection settings, which start from built-in defaults and are
 * read from and written to section BD of the settings file with each value scrambled. Reading
 * decodes only the keys that are present. Writing first checks that every value fits Windows-1252,
 * then scrambles and writes all six keys, so a value that cannot be stored raises before anything
 * is written.
 */
#include "foundation/clsLigacaoBD.h"

#include "foundation/ErroTabrivo.h"
#include "foundation/Predefinicoes.h"
#include "foundation/Windows1252.h"
#include "foundation/modEncriptacao.h"
#include "foundation/modGlobais.h"
#include "foundation/modIni.h"

namespace tabrivo {

namespace {
const QString kSeccao = QStringLiteral("BD");
}

clsLigacaoBD::clsLigacaoBD()
    : servidor_(Predefinicoes::Servidor()),
      basedados_(Predefinicoes::Basedados()),
      utilizador_(Predefinicoes::Utilizador()),
      password_(Predefinicoes::PasswordBD()),
      porta_(Predefinicoes::Porta()),
      caminhoCentral_(Predefinicoes::CaminhoCentral()) {}

void clsLigacaoBD::ReadFromINI(const QString& ficheiro) {
  const struct {
    const char* chave;
    QString* propriedade;
  } chaves[] = {{"Servidor", &servidor_}, {"Basedados", &basedados_}, {"Utilizador", &utilizador_},
                {"Password", &password_}, {"Porta", &porta_},         {"CaminhoCentral", &caminhoCentral_}};
  for (const auto& c : chaves) {
    // When the key is found, the stored text is read into the property and then decoded; a missing
    // key leaves the default or earlier value untouched.
    if (LerIni(ficheiro, kSeccao, QString::fromLatin1(c.chave), *c.propriedade))
      *c.propriedade = Desencriptar(*c.propriedade);
  }
}

void clsLigacaoBD::ReadFromINI() { ReadFromINI(FicheiroIni); }

void clsLigacaoBD::VerificarCodigoPagina() const {
  const struct {
    const char* chave;
    const QString* propriedade;
  } chaves[] = {{"Servidor", &servidor_}, {"Basedados", &basedados_}, {"Utilizador", &utilizador_},
                {"Password", &password_}, {"Porta", &porta_},         {"CaminhoCentral", &caminhoCentral_}};
  for (const auto& c : chaves) {
    const QString fora = ForaDeWindows1252(*c.propriedade);
    if (fora.isEmpty()) continue;
    // The characters of a password are not shown.
    if (c.propriedade == &password_)
      throw ErroTabrivo(QStringLiteral(
          "A password da base de dados tem caracteres que o ficheiro de definições (Windows-1252) não "
          "consegue guardar. Nada foi gravado: escolha uma password sem esses caracteres."));
    throw ErroTabrivo(
        QStringLiteral("O valor de %1 tem caracteres que o ficheiro de definições (Windows-1252) "
                       "não consegue guardar: %2. Nada foi gravado.")
            .arg(QString::fromLatin1(c.chave), fora));
  }
}

void clsLigacaoBD::WriteToINI(const QString& ficheiro, Interacao* aviso) const {
  // Runs before any EscreverIni call, so a failed check leaves the file as it was; the table order
  // decides which value is reported first.
  VerificarCodigoPagina();
  const struct {
    const char* chave;
    const QString* propriedade;
  } chaves[] = {{"Servidor", &servidor_}, {"Basedados", &basedados_}, {"Utilizador", &utilizador_},
                {"Password", &password_}, {"Porta", &porta_},         {"CaminhoCentral", &caminhoCentral_}};
  for (const auto& c : chaves)
    EscreverIni(ficheiro, kSeccao, QString::fromLatin1(c.chave), Encriptar(*c.propriedade), aviso);
}

void clsLigacaoBD::WriteToINI(Interacao* aviso) const { WriteToINI(FicheiroIni, aviso); }

clsLigacaoBD& LigacaoBD() {
  // A function-local static, built once with the defaults on the first call and shared by every
  // caller after that.
  static clsLigacaoBD instancia;
  return instancia;
}

}  // namespace tabrivo
