#include "dbadmin/VerificacaoCopia.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

namespace {

// The header line of the clients' dumps is among the first lines (newer clients put a
// "sandbox mode" comment before it).
constexpr int kLinhasCabecalho = 10;
constexpr qsizetype kBloco = 1 << 20;
// The bytes of a line's start that tell whether it names a database.
constexpr qsizetype kJanela = 1024;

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

// Calls linha(inicio, tamanho) with the start (at most kJanela bytes) of each line of f in
// turn, while it returns true. Reads in large blocks: the lines of a dump can be megabytes
// long, and a whole dump is read before it is loaded.
template <class F>
void PercorrerLinhas(QFile& f, const QString& ficheiro, F&& linha) {
  QByteArray bloco;
  bool aMeio = false;  // the block begins inside a line already seen
  for (;;) {
    const qsizetype guardados = bloco.size();
    bloco.resize(guardados + kBloco);
    const qint64 lidos = f.read(bloco.data() + guardados, kBloco);
    if (lidos < 0) ErroLeitura(ficheiro, f.errorString());
    bloco.resize(guardados + lidos);
    const bool fim = lidos == 0;
    const char* d = bloco.constData();
    const qsizetype n = bloco.size();
    qsizetype pos = 0;
    if (aMeio) {
      const char* nl = static_cast<const char*>(std::memchr(d, '\n', n));
      pos = nl ? nl - d + 1 : n;
      aMeio = !nl;
    }
    QByteArray resto;
    while (pos < n) {
      const char* nl = static_cast<const char*>(std::memchr(d + pos, '\n', n - pos));
      const qsizetype fimLinha = nl ? nl - d : n;
      // A start cut short by the block comes whole with the next one.
      if (!nl && !fim && n - pos < kJanela) {
        resto = bloco.mid(pos);
        break;
      }
      if (!linha(d + pos, std::min(fimLinha - pos, kJanela))) return;
      if (!nl) {
        aMeio = true;
        break;
      }
      pos = fimLinha + 1;
    }
    if (fim) return;
    bloco = resto;
  }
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

  bool cabecalho = false;
  qint64 numeroLinha = 0;
  PercorrerLinhas(f, ficheiro, [&](const char* inicio, qsizetype tamanho) {
    ++numeroLinha;
    if (!cabecalho) {
      cabecalho = Cabecalho(QByteArray::fromRawData(inicio, tamanho));
      return cabecalho || numeroLinha < kLinhasCabecalho;
    }
    const std::optional<QString> outra = BaseDadosReferida(inicio, tamanho);
    if (!outra || *outra == basedados) return true;
    const QString texto = QString::fromUtf8(inicio, tamanho).trimmed().left(200);
    throw ErroTabrivo(
        QStringLiteral("O ficheiro de cópia \"%1\" é de outra base de dados: a linha %2 (%3) carregá-lo-ia "
                       "em \"%4\" e não em \"%5\". Reponha-o com o nome \"%4\", ou use uma cópia feita sem "
                       "--databases.")
            .arg(ficheiro, QString::number(numeroLinha), texto, *outra, basedados));
  });
  if (!cabecalho)
    throw ErroTabrivo(
        QStringLiteral(
            "O ficheiro \"%1\" não parece uma cópia de base de dados: não começa pelo cabeçalho do "
            "mariadb-dump ou do mysqldump (\"-- MariaDB dump\" ou \"-- MySQL dump\").")
            .arg(ficheiro));
}

}  // namespace tabrivo
