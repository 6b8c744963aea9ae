// Folder work confined to one tree: below the folder given, nothing is reached through a
// link. On POSIX every step works from an open folder (the *at calls with O_NOFOLLOW), so
// a folder swapped for a link in the middle of a run is not followed either.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tabrivo {

namespace {

[[noreturn]] void Falhar(const QString& texto) { throw ErroTabrivo(texto); }

[[noreturn]] void FalharLigacao(const QString& caminho) {
  Falhar(QStringLiteral("\"%1\" é uma ligação simbólica: nada é escrito através de uma ligação.")
             .arg(QDir::toNativeSeparators(caminho)));
}

[[noreturn]] void FalharLigacaoFixa(const QString& caminho) {
  Falhar(QStringLiteral("O ficheiro \"%1\" tem outros nomes (ligações fixas): não é reescrito.")
             .arg(QDir::toNativeSeparators(caminho)));
}

[[noreturn]] void FalharApagar(const QString& caminho, const QString& motivo) {
  Falhar(QStringLiteral("Não foi possível apagar \"%1\": %2").arg(QDir::toNativeSeparators(caminho), motivo));
}

[[noreturn]] void FalharNaoExiste(const QString& caminho) {
  Falhar(QStringLiteral("A pasta \"%1\" não existe.").arg(caminho));
}

#ifdef Q_OS_UNIX

class Descritor {
 public:
  explicit Descritor(int fd = -1) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(Descritor&& outro) noexcept : fd_(std::exchange(outro.fd_, -1)) {}
  Descritor& operator=(Descritor&& outro) noexcept {
    if (this != &outro) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(outro.fd_, -1);
    }
    return *this;
  }
  int fd() const { return fd_; }
  bool valido() const { return fd_ >= 0; }

 private:
  int fd_;
};

QByteArray Nativo(const QString& nome) { return QFile::encodeName(nome); }

// The folder the person gave: the tree is wherever it leads.
Descritor AbrirBase(const QString& base) {
  return Descritor(::open(Nativo(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The entry nome of the folder open as pai, opened as a folder only when it is one itself.
Descritor AbrirPastaEm(int pai, const QByteArray& nome) {
  return Descritor(::openat(pai, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Deletes entries below an open folder. A failure of the entry itself is returned as its
// errno, so that the folder holding it can be made writable and the entry tried again.
class Apagador {
 public:
  // 0 when nome (of the folder open as pai) is gone.
  int Entrada(int pai, const QByteArray& nome, const QString& caminho) {
    struct stat st;
    if (::fstatat(pai, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    const bool pasta = S_ISDIR(st.st_mode);
    if (pasta) {
      Descritor d = AbrirPastaEm(pai, nome);
      // A folder of the tree that its owner may not read: AT_SYMLINK_NOFOLLOW keeps a link
      // that took its place from having its target's mode changed.
      if (!d.valido() && errno == EACCES &&
          ::fchmodat(pai, nome.constData(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
        d = AbrirPastaEm(pai, nome);
      if (!d.valido()) return errno;
      Esvaziar(d.fd(), caminho);
    }
    if (::unlinkat(pai, nome.constData(), pasta ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) return errno;
    return 0;
  }

 private:
  void Esvaziar(int pasta, const QString& caminho) {
    bool aberta = false;
    // Once, when an entry cannot go: the folder (open, so never a link) becomes writable
    // and searchable for its owner.
    auto abrir = [&] {
      if (aberta) return false;
      aberta = true;
      struct stat st;
      return ::fstat(pasta, &st) == 0 && ::fchmod(pasta, (st.st_mode & 07777) | S_IRWXU) == 0;
    };
    for (const QByteArray& nome : Listar(pasta, caminho)) {
      const QString sub = caminho + QLatin1Char('/') + QFile::decodeName(nome);
      for (;;) {
        const int erro = Entrada(pasta, nome, sub);
        if (erro == 0) break;
        if ((erro == EACCES || erro == EPERM) && abrir()) continue;
        FalharApagar(sub, qt_error_string(erro));
      }
    }
  }

  static std::vector<QByteArray> Listar(int pasta, const QString& caminho) {
    std::vector<QByteArray> nomes;
    const int copia = ::dup(pasta);
    DIR* dir = copia >= 0 ? ::fdopendir(copia) : nullptr;
    if (!dir) {
      const int erro = errno;
      if (copia >= 0) ::close(copia);
      FalharApagar(caminho, qt_error_string(erro));
    }
    while (const dirent* e = ::readdir(dir)) {
      const QByteArray nome(e->d_name);
      if (nome != "." && nome != "..") nomes.push_back(nome);
    }
    ::closedir(dir);
    return nomes;
  }
};

#else  // Other systems: the same rules, each entry looked at before it is used.

bool ELigacao(const QFileInfo& fi) { return fi.isSymLink() || fi.isJunction(); }

void ApagarEntrada(const QString& caminho) {
  const QFileInfo fi(caminho);
  if (ELigacao(fi) || !fi.isDir()) {
    if (!QFile::remove(caminho) && !QDir().rmdir(caminho)) {
      QFile::setPermissions(caminho, QFile::permissions(caminho) | QFileDevice::WriteOwner);
      if (!QFile::remove(caminho)) FalharApagar(caminho, QStringLiteral("acesso negado"));
    }
    return;
  }
  const QDir dir(caminho);
  for (const QString& nome :
       dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    ApagarEntrada(dir.filePath(nome));
  if (!QDir().rmdir(caminho)) FalharApagar(caminho, QStringLiteral("acesso negado"));
}

#endif

}  // namespace

void SistemaFicheiros::ApagarPastaSemSeguirLigacoes(const QString& caminho) {
  const QString limpo = QDir::cleanPath(caminho);
  const QFileInfo fi(limpo);
  if (caminho.isEmpty() || (!fi.exists() && !fi.isSymLink())) FalharNaoExiste(caminho);
  if (!fi.isSymLink() && !fi.isDir())
    Falhar(QStringLiteral("\"%1\" não é uma pasta.").arg(QDir::toNativeSeparators(caminho)));
  Retirado(limpo);
#ifdef Q_OS_UNIX
  const Descritor pai = AbrirBase(fi.absolutePath());
  if (!pai.valido()) FalharApagar(caminho, qt_error_string(errno));
  const int erro = Apagador().Entrada(pai.fd(), Nativo(fi.fileName()), limpo);
  if (erro != 0) FalharApagar(caminho, qt_error_string(erro));
#else
  ApagarEntrada(limpo);
#endif
}

bool SistemaFicheiros::CriarPastaSemSeguirLigacoes(const QString& base, const QStringList& segmentos) {
  for (const QString& s : segmentos) VerificarSegmento(s);
  if (!ExistePasta(base)) FalharNaoExiste(base);
  QString caminho = base;
  bool criada = false;
#ifdef Q_OS_UNIX
  Descritor d = AbrirBase(base);
  if (!d.valido()) FalharNaoExiste(base);
  for (qsizetype i = 0; i < segmentos.size(); ++i) {
    caminho = QDir(caminho).filePath(segmentos[i]);
    const QByteArray nome = Nativo(segmentos[i]);
    criada = ::mkdirat(d.fd(), nome.constData(), 0777) == 0;
    if (!criada && errno != EEXIST)
      Falhar(
          QStringLiteral("Não foi possível criar a pasta \"%1\": %2").arg(caminho, qt_error_string(errno)));
    if (criada) Acrescentado(caminho);
    struct stat st;
    if (::fstatat(d.fd(), nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      Falhar(
          QStringLiteral("Não foi possível criar a pasta \"%1\": %2").arg(caminho, qt_error_string(errno)));
    if (S_ISLNK(st.st_mode)) FalharLigacao(caminho);
    if (i + 1 == segmentos.size()) break;
    Descritor proxima = AbrirPastaEm(d.fd(), nome);
    if (!proxima.valido()) {
      if (errno == ELOOP) FalharLigacao(caminho);
      Falhar(QStringLiteral("\"%1\" não é uma pasta.").arg(QDir::toNativeSeparators(caminho)));
    }
    d = std::move(proxima);
  }
#else
  for (qsizetype i = 0; i < segmentos.size(); ++i) {
    caminho = QDir(caminho).filePath(segmentos[i]);
    QFileInfo fi(caminho);
    if (ELigacao(fi)) FalharLigacao(caminho);
    criada = !fi.exists();
    if (criada) {
      if (!QDir().mkdir(caminho))
        Falhar(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(caminho));
      Acrescentado(caminho);
      fi = QFileInfo(caminho);
      if (ELigacao(fi)) FalharLigacao(caminho);
    }
    if (i + 1 < segmentos.size() && !fi.isDir())
      Falhar(QStringLiteral("\"%1\" não é uma pasta.").arg(QDir::toNativeSeparators(caminho)));
  }
#endif
  return criada;
}

bool SistemaFicheiros::EscreverFicheiroSemSeguirLigacoes(const QString& base, const QStringList& segmentos,
                                                         const QByteArray& conteudo) {
  if (segmentos.isEmpty()) return false;
  for (const QString& s : segmentos) VerificarSegmento(s);
  QString caminho = base;
#ifdef Q_OS_UNIX
  Descritor d = AbrirBase(base);
  if (!d.valido()) return false;
  for (qsizetype i = 0; i + 1 < segmentos.size(); ++i) {
    caminho = QDir(caminho).filePath(segmentos[i]);
    Descritor proxima = AbrirPastaEm(d.fd(), Nativo(segmentos[i]));
    if (!proxima.valido()) {
      if (errno == ELOOP) FalharLigacao(caminho);
      return false;
    }
    d = std::move(proxima);
  }
  caminho = QDir(caminho).filePath(segmentos.last());
  const QByteArray nome = Nativo(segmentos.last());
  struct stat st;
  if (::fstatat(d.fd(), nome.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) FalharLigacao(caminho);
    if (!S_ISREG(st.st_mode)) return false;
    if (st.st_nlink > 1) FalharLigacaoFixa(caminho);
  }
  // Not blocking: a pipe put in the file's place is not waited on.
  const Descritor f(
      ::openat(d.fd(), nome.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!f.valido()) {
    if (errno == ELOOP) FalharLigacao(caminho);
    return false;
  }
  if (::fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_nlink > 1) FalharLigacaoFixa(caminho);
  if (::ftruncate(f.fd(), 0) != 0) return false;
  Acrescentado(caminho);
  for (qsizetype escrito = 0; escrito < conteudo.size();) {
    const ssize_t n = ::write(f.fd(), conteudo.constData() + escrito, size_t(conteudo.size() - escrito));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    escrito += n;
  }
  return true;
#else
  for (const QString& s : segmentos) {
    caminho = QDir(caminho).filePath(s);
    if (ELigacao(QFileInfo(caminho))) FalharLigacao(caminho);
  }
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  Acrescentado(caminho);
  return f.write(conteudo) == conteudo.size();
#endif
}

}  // namespace tabrivo
