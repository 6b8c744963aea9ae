#include "dbadmin/VerificacaoCopia.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

namespace {

// The header line of the clients' dumps is among the first lines (newer clients put a
// "sandbox mode" comment before it).
constexpr int kLinhasCabecalho = 10;
constexpr qint64 kBloco = 64 * 1024;

bool Espaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a dump's line from the start: its bytes are looked at, never copied.
class Leitor {
 public:
  Leitor(const char* dados, qsizetype tamanho) : p_(dados), fim_(dados + tamanho) {}

  void SaltarEspacos() {
    while (p_ < fim_ && Espaco(*p_)) ++p_;
  }

  // Blanks and /* ... */ comments (the dumps write "/*!32312 IF NOT EXISTS*/").
  void SaltarEspacosEComentarios() {
    for (;;) {
      SaltarEspacos();
      if (fim_ - p_ < 2 || p_[0] != '/' || p_[1] != '*') return;
      const QByteArray resto = QByteArray::fromRawData(p_, fim_ - p_);
      const qsizetype fecho = resto.indexOf("*/", 2);
      p_ = fecho < 0 ? fim_ : p_ + fecho + 2;
    }
  }

  // The word (letters compared without case) followed by a blank, a quote or the end.
  bool Palavra(const char* palavra) {
    const qsizetype n = qstrlen(palavra);
    if (fim_ - p_ < n || qstrnicmp(p_, palavra, n) != 0) return false;
    if (p_ + n < fim_ && !Espaco(p_[n]) && p_[n] != '`' && p_[n] != ';' && p_[n] != '/') return false;
    p_ += n;
    return true;
  }

  // A name: between backticks (a doubled backtick is one), or up to a blank or ";".
  QString Nome() {
    SaltarEspacosEComentarios();
    QByteArray nome;
    if (p_ < fim_ && *p_ == '`') {
      for (++p_; p_ < fim_; ++p_) {
        if (*p_ == '`') {
          if (p_ + 1 < fim_ && p_[1] == '`') {
            nome += '`';
            ++p_;
            continue;
          }
          break;
        }
        nome += *p_;
      }
    } else {
      while (p_ < fim_ && !Espaco(*p_) && *p_ != ';') nome += *p_++;
    }
    return QString::fromUtf8(nome);
  }

 private:
  const char* p_;
  const char* fim_;
};

// The database a line switches to or creates, when it does.
std::optional<QString> BaseDadosReferida(const char* linha, qsizetype tamanho) {
  Leitor l(linha, tamanho);
  l.SaltarEspacos();
  if (l.Palavra("\\u") || l.Palavra("use")) return l.Nome();
  if (!l.Palavra("create")) return std::nullopt;
  l.SaltarEspacosEComentarios();
  if (!l.Palavra("database") && !l.Palavra("schema")) return std::nullopt;
  l.SaltarEspacosEComentarios();
  if (l.Palavra("if")) {
    l.SaltarEspacos();
    l.Palavra("not");
    l.SaltarEspacos();
    l.Palavra("exists");
  }
  return l.Nome();
}

bool Cabecalho(const QByteArray& linha) {
  return linha.startsWith("-- MariaDB dump") || linha.startsWith("-- MySQL dump");
}

[[noreturn]] void ErroLeitura(const QString& ficheiro, const QString& motivo) {
  throw ErroTabrivo(
      QStringLiteral("Não foi possível ler o ficheiro de cópia \"%1\": %2").arg(ficheiro, motivo));
}

}  // namespace

void VerificarFicheiroCopia(const QString& ficheiro, const QString& basedados) {
  if (ficheiro.isEmpty()) throw ErroTabrivo(QStringLiteral("Falta o ficheiro de cópia."));
  const QFileInfo info(ficheiro);
  if (!info.exists())
    throw ErroTabrivo(QStringLiteral("O ficheiro de cópia \"%1\" não existe.").arg(ficheiro));
  if (!info.isFile()) throw ErroTabrivo(QStringLiteral("\"%1\" não é um ficheiro.").arg(ficheiro));
  QFile f(ficheiro);
  if (!f.open(QIODevice::ReadOnly)) ErroLeitura(ficheiro, f.errorString());

  QByteArray bloco(kBloco, Qt::Uninitialized);
  bool inicioLinha = true;  // the piece read begins a line (a long line comes in pieces)
  bool cabecalho = false;
  qint64 numeroLinha = 0;
  for (;;) {
    const qint64 lidos = f.readLine(bloco.data(), kBloco);
    if (lidos < 0) {
      if (f.atEnd()) break;
      ErroLeitura(ficheiro, f.errorString());
    }
    if (lidos == 0) break;
    const bool estaLinha = inicioLinha;
    inicioLinha = bloco.at(lidos - 1) == '\n';
    if (!estaLinha) continue;
    ++numeroLinha;
    if (!cabecalho) {
      cabecalho = Cabecalho(QByteArray::fromRawData(bloco.constData(), lidos));
      if (!cabecalho && numeroLinha >= kLinhasCabecalho) break;
      continue;
    }
    const std::optional<QString> outra = BaseDadosReferida(bloco.constData(), lidos);
    if (!outra || *outra == basedados) continue;
    const QString texto = QString::fromUtf8(bloco.constData(), lidos).trimmed().left(200);
    throw ErroTabrivo(
        QStringLiteral("O ficheiro de cópia \"%1\" é de outra base de dados: a linha %2 (%3) carregá-lo-ia "
                       "em \"%4\" e não em \"%5\". Reponha-o com o nome \"%4\", ou use uma cópia feita sem "
                       "--databases.")
            .arg(ficheiro, QString::number(numeroLinha), texto, *outra, basedados));
  }
  if (!cabecalho)
    throw ErroTabrivo(
        QStringLiteral(
            "O ficheiro \"%1\" não parece uma cópia de base de dados: não começa pelo cabeçalho do "
            "mariadb-dump ou do mysqldump (\"-- MariaDB dump\" ou \"-- MySQL dump\").")
            .arg(ficheiro));
}

}  // namespace tabrivo
