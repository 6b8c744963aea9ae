/*
 * Wraps the file operations of a run (checks, creation, moves, copies, deletes) and keeps caches
 * that spare repeated disk lookups. listagens_ holds, for each folder that Entrada listed, its
 * names grouped by case-folded spelling; pastasListadas_ and pastasLembradas_ are ordered sets, so
 * everything under a path can be dropped as one contiguous range. The operations here report what
 * they add or remove through Acrescentado and Retirado, which keep those caches in step. On Unix,
 * tree copies walk folder descriptors through CopiaArvore; on Linux, folder moves first try
 * renameat2.
 */
#include "foundation/SistemaFicheiros.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "foundation/ErroTabrivo.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#endif

namespace tabrivo {

namespace {

[[noreturn]] void Falhar(const QString& texto) { throw ErroTabrivo(texto); }

#ifdef Q_OS_UNIX
// "." or "..", which a listing leaves out.
bool PontoOuPontos(const char* nome) {
  // "." and ".." give true; "..x" and ".a" give false, because the second or third character must
  // end the name.
  return nome[0] == '.' && (nome[1] == 0 || (nome[1] == '.' && nome[2] == 0));
}
#endif

// Every entry of a folder, hidden ones too, in no particular order; none when it cannot be
// read.
QStringList NomesNaPasta(const QString& pasta) {
#ifdef Q_OS_UNIX
  QStringList r;
  // Names are decoded with QFile::decodeName, the inverse of the encodeName used to open the
  // folder.
  DIR* dir = ::opendir(QFile::encodeName(pasta).constData());
  if (dir == nullptr) return r;
  while (const dirent* e = ::readdir(dir))
    if (!PontoOuPontos(e->d_name)) r << QFile::decodeName(e->d_name);
  ::closedir(dir);
  return r;
#else
  return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::NoSort);
#endif
}

// QDir(pasta).filePath(nome), without building a QDir for the usual case.
QString CaminhoEntrada(const QString& pasta, const QString& nome) {
  // The edge cases go to QDir: an empty side, or an absolute nome, which filePath returns as it
  // stands.
  if (pasta.isEmpty() || nome.isEmpty() || QDir::isAbsolutePath(nome)) return QDir(pasta).filePath(nome);
  QString r = QDir::fromNativeSeparators(pasta);
  // Pasta "/x" or "/x/" with nome "b" both give "/x/b", with no doubled slash.
  if (!r.endsWith(QLatin1Char('/'))) r += QLatin1Char('/');
  return r + nome;
}

bool MesmoCaminho(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  // Canonical paths see through links but are empty for a path that does not exist; then only the
  // cleaned absolute forms are compared.
  if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
  return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

void TornarEscrevivel(const QString& caminho) {
  // Read and execute are added with write, so a folder made writable can also be listed and
  // entered before its contents are removed.
  QFile::setPermissions(caminho, QFile::permissions(caminho) | QFileDevice::WriteOwner |
                                     QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

#ifdef Q_OS_UNIX

// A descriptor closed when it goes.
class Descritor {
 public:
  explicit Descritor(int fd = -1) : fd_(fd) {}
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // The old descriptor is closed before the new one is taken.
  void Trocar(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now, reporting the error a late write may only show here.
  bool Fechar() {
    // fd_ is cleared first, so the destructor never closes it again, whatever close returns.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Copies a tree through the descriptors of its folders, so that no path is looked up
// more than once however deep the tree. Regular files and folders are copied here;
// any other entry (a link, a device) is handed to copiarOutro, the single-file copy.
class CopiaArvore {
 public:
  CopiaArvore(bool sobrescrever, std::function<void(const QString&, const QString&)> copiarOutro)
      : sobrescrever_(sobrescrever), copiarOutro_(std::move(copiarOutro)) {}

  void Copiar(int fdOrigem, int fdDestino, const QString& origem, const QString& destino) {
    // The listing is read whole first, so one listing at a time is open however deep.
    std::vector<QByteArray> entradas;
    {
      // fdopendir takes over the descriptor it gets, so a duplicate is passed and fdOrigem stays
      // open for the fstatat and openat calls below; rewinddir is needed because the duplicate
      // shares its offset with fdOrigem.
      const int fd = ::dup(fdOrigem);
      DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
      if (dir == nullptr) {
        if (fd >= 0) ::close(fd);
        Falhar(QStringLiteral("Não foi possível ler a pasta \"%1\".").arg(origem));
      }
      std::unique_ptr<DIR, int (*)(DIR*)> fechar(dir, ::closedir);
      ::rewinddir(dir);
      // readdir returns null both at the end and on error; resetting errno before each call tells
      // the two apart.
      errno = 0;
      while (const dirent* e = ::readdir(dir)) {
        if (!PontoOuPontos(e->d_name)) entradas.emplace_back(e->d_name);
        errno = 0;
      }
      if (errno != 0) Falhar(QStringLiteral("Não foi possível ler a pasta \"%1\".").arg(origem));
    }
    for (const QByteArray& nome : entradas) {
      struct stat st {};
      // AT_SYMLINK_NOFOLLOW makes a link report itself, so it reaches copiarOutro_ instead of
      // being followed into a folder or a file.
      if (::fstatat(fdOrigem, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        Falhar(QStringLiteral("Não foi possível ler \"%1\".").arg(Caminho(origem, nome)));
      if (S_ISDIR(st.st_mode))
        CopiarPasta(fdOrigem, fdDestino, nome, Caminho(origem, nome), Caminho(destino, nome));
      else if (S_ISREG(st.st_mode))
        CopiarFicheiro(fdOrigem, fdDestino, nome, st, origem, destino);
      else
        copiarOutro_(Caminho(origem, nome), Caminho(destino, nome));
    }
  }

 private:
  static QString Caminho(const QString& pasta, const QByteArray& nome) {
    return pasta + QLatin1Char('/') + QFile::decodeName(nome);
  }

  void CopiarPasta(int fdOrigem, int fdDestino, const QByteArray& nome, const QString& origem,
                   const QString& destino) {
    Descritor o(::openat(fdOrigem, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (o.fd() < 0) Falhar(QStringLiteral("Não foi possível ler a pasta \"%1\".").arg(origem));
    // An existing folder of that name is reused, so copying into a partly filled destination
    // merges into it.
    if (::mkdirat(fdDestino, nome.constData(), 0777) != 0 && errno != EEXIST)
      Falhar(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(destino));
    // An existing entry of that name must be a folder itself, not a link to one.
    Descritor d(::openat(fdDestino, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (d.fd() < 0) Falhar(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(destino));
    // Recursion follows the tree's depth, with two descriptors (o and d) held open on each level
    // until its subtree is done.
    Copiar(o.fd(), d.fd(), origem, destino);
  }

  void CopiarFicheiro(int fdOrigem, int fdDestino, const QByteArray& nome, const struct stat& st,
                      const QString& pastaOrigem, const QString& pastaDestino) {
    auto falhaCopia = [&] {
      Falhar(QStringLiteral("Não foi possível copiar o ficheiro \"%1\" para \"%2\".")
                 .arg(Caminho(pastaOrigem, nome), Caminho(pastaDestino, nome)));
    };
    Descritor o(::openat(fdOrigem, nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (o.fd() < 0) falhaCopia();
    // O_EXCL with O_NOFOLLOW creates only a new file; any existing entry of the name, a link
    // included, gives EEXIST.
    const int criar = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // Created for the owner only; the source's permission bits are applied by fchmod once the data
    // is in.
    Descritor d(::openat(fdDestino, nome.constData(), criar, 0600));
    if (d.fd() < 0 && errno == EEXIST) {
      if (!sobrescrever_)
        Falhar(QStringLiteral("Não é possível copiar o ficheiro \"%1\" para \"%2\": o destino já existe.")
                   .arg(Caminho(pastaOrigem, nome), Caminho(pastaDestino, nome)));
      // Replaced, never written through: the entry there may be a link.
      if (::unlinkat(fdDestino, nome.constData(), 0) != 0)
        Falhar(QStringLiteral("Não foi possível substituir \"%1\".").arg(Caminho(pastaDestino, nome)));
      d.Trocar(::openat(fdDestino, nome.constData(), criar, 0600));
    }
    if (d.fd() < 0) falhaCopia();
    // Fechar is checked because some write errors surface only at close; any failing step gives
    // the same copy error.
    if (!CopiarConteudo(o.fd(), d.fd(), st.st_size) || ::fchmod(d.fd(), st.st_mode & 0777) != 0 ||
        !d.Fechar())
      falhaCopia();
  }

  // The kernel copies the data where it can; otherwise it goes through a buffer.
  bool CopiarConteudo(int o, int d, off_t tamanho) {
#ifdef Q_OS_LINUX
    // semCopiaNoNucleo_ is set only for ENOSYS, so once the kernel lacks copy_file_range every
    // later file goes straight to the buffer; the other refusals are tried again per file, as they
    // may depend on the file systems involved.
    if (!semCopiaNoNucleo_) {
      off_t copiado = 0;
      for (;;) {
        // Null offsets use and advance the descriptors' own positions; the fallback happens only
        // while copiado is 0, so the buffered copy still starts at the beginning of both files.
        const ssize_t n = ::copy_file_range(o, nullptr, d, nullptr, 1 << 30, 0);
        if (n > 0) {
          copiado += n;
          continue;
        }
        // Nothing copied from a file that has data: a file system that reports its sizes
        // but cannot hand them over this way.
        if (n == 0) {
          // A 10-byte file whose first call returns 0 has copiado 0 and tamanho 10, so the buffer
          // copy runs; an empty file returns true at once.
          if (copiado == 0 && tamanho > 0) break;
          return true;
        }
        if (errno == EINTR) continue;
        // These errors mean this path does not serve this pair of files; once some data has moved,
        // the same errors count as a failure.
        if (copiado == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
          semCopiaNoNucleo_ = errno == ENOSYS;
          break;
        }
        return false;
      }
    }
#else
    Q_UNUSED(tamanho);
#endif
    // The 128 KiB buffer is made once per CopiaArvore and reused for every file it copies.
    if (buffer_.empty()) buffer_.resize(1 << 17);
    for (;;) {
      const ssize_t lido = ::read(o, buffer_.data(), buffer_.size());
      if (lido == 0) return true;
      if (lido < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // write may take less than asked, so the rest is sent in a loop; a zero return counts as
      // failure, so the loop cannot spin.
      for (ssize_t escrito = 0; escrito < lido;) {
        const ssize_t n = ::write(d, buffer_.data() + escrito, static_cast<size_t>(lido - escrito));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        escrito += n;
      }
    }
  }

  bool sobrescrever_;
  std::function<void(const QString&, const QString&)> copiarOutro_;
  std::vector<char> buffer_;
  bool semCopiaNoNucleo_ = false;
};

#endif

}  // namespace

bool SistemaFicheiros::ExistePasta(const QString& caminho) const {
#ifdef Q_OS_UNIX
  // Asked for every plan row of a run: straight to the system.
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder here, unlike in ExisteEntrada.
  return !caminho.isEmpty() && ::stat(QFile::encodeName(caminho).constData(), &st) == 0 && S_ISDIR(st.st_mode);
#else
  return !caminho.isEmpty() && QFileInfo(caminho).isDir();
#endif
}

bool SistemaFicheiros::ExisteEntrada(const QString& caminho) const {
  if (caminho.isEmpty()) return false;
#ifdef Q_OS_UNIX
  struct stat st {};
  // lstat counts a dangling link as an entry, so a destination held by one is not taken as free.
  return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
#else
  const QFileInfo fi(caminho);
  return fi.exists() || fi.isSymLink();
#endif
}

bool SistemaFicheiros::ExisteFicheiro(const QString& caminho) const {
  const QFileInfo fi(caminho);
  // Anything that is not a folder counts, devices included; a dangling link does not, because
  // exists follows it.
  return !caminho.isEmpty() && fi.exists() && !fi.isDir();
}

void SistemaFicheiros::CriarPasta(const QString& caminho) {
  // A folder already there changes nothing, and the caches are left as they are.
  if (ExistePasta(caminho)) return;
  if (!QDir().mkpath(caminho)) Falhar(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(caminho));
  Acrescentado(caminho);
  // A folder just made is empty: known without listing it.
  if (!listagens_.isEmpty()) GuardarListagem(QDir::cleanPath(caminho), {});
}

void SistemaFicheiros::CriarSubpasta(const QString& caminho) {
#ifdef Q_OS_UNIX
  // Only one level is made, so the parent must exist; a failure because the folder is already
  // there counts as success and leaves the caches untouched.
  const bool feita = ::mkdir(QFile::encodeName(caminho).constData(), 0777) == 0;
#else
  const bool feita = QDir().mkdir(caminho);
#endif
  if (!feita) {
    if (ExistePasta(caminho)) return;
    Falhar(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(caminho));
  }
  Acrescentado(caminho);
  if (!listagens_.isEmpty()) GuardarListagem(QDir::cleanPath(caminho), {});
}

bool SistemaFicheiros::ExistePastaLembrada(const QString& caminho) const {
  const QString c = QDir::cleanPath(caminho);
  // Only presence is remembered: a folder seen once stays true until Retirado drops it or a path
  // above it, while a folder not found is asked again next time.
  if (pastasLembradas_.count(c) > 0) return true;
  if (!ExistePasta(c)) return false;
  pastasLembradas_.insert(c);
  return true;
}

bool SistemaFicheiros::TalvezNaPasta(const QString& pasta, const QString& nome) const {
  const auto it = listagens_.constFind(QDir::cleanPath(pasta));
  // Without a listing of pasta the answer is true, meaning maybe; with one, false means no
  // spelling of nome is there, case ignored.
  return it == listagens_.cend() || it->contains(nome.toCaseFolded());
}

QString SistemaFicheiros::Entrada(const QString& pasta, const QString& nome) {
  const QString chave = QDir::cleanPath(pasta);
  auto it = listagens_.find(chave);
  QHash<QString, QStringList>* listagem = it == listagens_.end() ? nullptr : &it.value();
  if (listagem == nullptr) {
    QHash<QString, QStringList> nomes;
    // Names are grouped by their case-folded form, so "Doc" and "DOC" both land under "doc".
    for (const QString& e : NomesNaPasta(chave)) nomes[e.toCaseFolded()] << e;
    // Names that differ only in case, in one order whatever the listing's.
    for (QStringList& grafias : nomes)
      if (grafias.size() > 1) grafias.sort(Qt::CaseSensitive);
    // A folder that cannot be read gets an empty listing, which is cached like any other.
    listagem = &GuardarListagem(chave, std::move(nomes));
  }
  // The name as written when it is there (or when nothing like it is), else the entry
  // spelt another way.
  const auto achado = listagem->constFind(nome.toCaseFolded());
  // With the group {"DOC", "Doc"} and nome "doc" there is no exact match, so "Doc", last after the
  // case-sensitive sort, is used; nome "DOC" is kept as written.
  if (achado == listagem->constEnd() || achado->contains(nome)) return CaminhoEntrada(pasta, nome);
  return CaminhoEntrada(pasta, achado->last());
}

namespace {

// No other spelling of nome can exist: it has no letters, nor any character beyond ASCII.
bool UmaSoGrafia(const QString& nome) {
  // "123-45" gives true and is joined without a listing; "a1" or a name with an accented letter
  // gives false and goes through Entrada.
  for (const QChar c : nome)
    if (c.unicode() >= 128 || c.isLetter()) return false;
  return true;
}

}  // namespace

QString SistemaFicheiros::EntradaSemListar(const QString& pasta, const QString& nome) {
  return UmaSoGrafia(nome) ? CaminhoEntrada(pasta, nome) : Entrada(pasta, nome);
}

namespace {

// The folder that holds the entry c (a clean path) and the entry's name; false for a
// root.
bool Separar(const QString& c, QString& pai, QString& nome) {
  const qsizetype barra = c.lastIndexOf(QLatin1Char('/'));
  // False when there is no slash or it is the last character, as for "/" or "C:/"; "/a/b" gives
  // pai "/a" and nome "b".
  if (barra < 0 || barra + 1 >= c.size()) return false;
  pai = c.left(barra);
  // "/a" would give an empty pai, which becomes "/"; likewise "C:" becomes "C:/", matching the
  // cleaned key of a root.
  if (pai.isEmpty() || pai.endsWith(QLatin1Char(':'))) pai += QLatin1Char('/');  // "/" or "C:/"
  nome = c.mid(barra + 1);
  return true;
}

}  // namespace

QHash<QString, QStringList>& SistemaFicheiros::GuardarListagem(const QString& pasta,
                                                             QHash<QString, QStringList> nomes) {
  pastasListadas_.insert(pasta);
  // menorPasta_ is the length of the shortest listed folder; Acrescentado stops climbing there, as
  // no shorter path can have a listing.
  menorPasta_ = std::min(menorPasta_, pasta.size());
  // insert replaces an existing listing of the same folder; the returned reference holds only
  // until listagens_ next changes.
  return listagens_.insert(pasta, std::move(nomes)).value();
}

void SistemaFicheiros::Acrescentado(const QString& caminho) {
  if (listagens_.isEmpty()) return;
  // The entry and every folder above it (a folder made with its parents), up to the
  // highest folder with a listing.
  QString c = QDir::cleanPath(caminho), pai, nome;
  // With a listing of "/r" only (menorPasta_ 2) and caminho "/r/a/b": "b" is looked for in "/r/a"
  // (no listing), then "a" is added to "/r", then c is "/r", of length 2, and the loop ends.
  while (c.size() > menorPasta_ && Separar(c, pai, nome)) {
    auto it = listagens_.find(pai);
    if (it != listagens_.end()) {
      QStringList& grafias = it.value()[nome.toCaseFolded()];
      // A spelling already there is not added twice, so repeated notices of the same entry are
      // harmless.
      if (!grafias.contains(nome)) grafias << nome;
    }
    c = pai;
  }
}

void SistemaFicheiros::Retirado(const QString& caminho) {
  const QString c = QDir::cleanPath(caminho);
  // Everything remembered under c goes too; in the ordered set, all paths starting with c + "/"
  // form one run from lower_bound.
  if (!pastasLembradas_.empty()) {
    pastasLembradas_.erase(c);
    const QString abaixo = c + QLatin1Char('/');
    for (auto k = pastasLembradas_.lower_bound(abaixo); k != pastasLembradas_.end() && k->startsWith(abaixo);)
      k = pastasLembradas_.erase(k);
  }
  if (listagens_.isEmpty()) return;
  QString pai, nome;
  if (Separar(c, pai, nome)) {
    auto it = listagens_.find(pai);
    if (it != listagens_.end()) {
      auto grafias = it.value().find(nome.toCaseFolded());
      // Only this exact spelling is dropped; the case-folded group is erased once no spelling is
      // left in it.
      if (grafias != it.value().end() && grafias->removeAll(nome) > 0 && grafias->isEmpty())
        it.value().erase(grafias);
    }
  }
  // The folder's own listing goes, and below it the listings of every folder under it, since their
  // contents moved or are gone.
  if (listagens_.remove(c) > 0) pastasListadas_.erase(c);
  // The listings below c follow each other in order.
  const QString abaixo = c + QLatin1Char('/');
  for (auto k = pastasListadas_.lower_bound(abaixo); k != pastasListadas_.end() && k->startsWith(abaixo);) {
    listagens_.remove(*k);
    k = pastasListadas_.erase(k);
  }
}

int SistemaFicheiros::Renomear(const QString& origem, const QString& destino) {
#ifdef Q_OS_LINUX
  // A trailing separator lets only a folder itself move this way, not a file or a link.
  QByteArray o = QFile::encodeName(origem);
  // "/a/x" becomes "/a/x/", which renameat2 accepts only when x is a folder; a file there gives
  // ENOTDIR.
  if (!o.endsWith('/')) o += '/';
  const QByteArray d = QFile::encodeName(destino);
  auto renomear = [&] {
    // RENAME_NOREPLACE makes an existing destination fail with EEXIST instead of being replaced;
    // the lambda gives 0 or the errno.
    return ::renameat2(AT_FDCWD, o.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
  };
  int r = renomear();
  // ENOENT while the origin is present means the destination's parent is missing; the parent is
  // made and the rename tried once more.
  if (r == ENOENT && ExistePasta(origem)) {
    CriarPasta(QFileInfo(destino).absolutePath());
    r = renomear();
  }
  // The caches change only after a rename that happened.
  if (r == 0) {
    Retirado(origem);
    Acrescentado(destino);
  }
  return r;
#else
  Q_UNUSED(origem);
  Q_UNUSED(destino);
  // Off Linux every call gives ENOSYS, so the callers here go on to their slower path.
  return ENOSYS;
#endif
}

bool SistemaFicheiros::MoverPastaSeLivre(const QString& origem, const QString& destino) {
  const int r = Renomear(origem, destino);
  if (r == 0) return true;
  // EEXIST, a vanished origin or any entry at the destination gives false with nothing touched;
  // other errors, another file system for one, go on to MoverPasta.
  if (r == EEXIST || !ExistePasta(origem) || ExisteEntrada(destino)) return false;
  MoverPasta(origem, destino);
  return true;
}

void SistemaFicheiros::MoverPasta(const QString& origem, const QString& destino) {
  // The quick rename comes first; on failure, the checks below find the reason to report.
  if (Renomear(origem, destino) == 0) return;
  if (!ExistePasta(origem)) Falhar(QStringLiteral("A pasta \"%1\" não existe.").arg(origem));
  // Only a destination that exists can be the origin itself (under another spelling).
  const bool existe = QFileInfo::exists(destino);
  // Moving "/d/Foto" to "/d/foto" where both name the same folder finds the destination to be the
  // origin itself, so nothing is done.
  if (existe && MesmoCaminho(origem, destino)) return;
  if (existe)
    Falhar(QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
               .arg(origem, destino));
  const QString pai = QFileInfo(destino).absolutePath();
  CriarPasta(pai);
  if (QDir().rename(origem, destino)) {
    Retirado(origem);
    Acrescentado(destino);
    return;
  }
  // Another file system: copy everything, then remove the origin.
  CopiarPasta(origem, destino, false);
  ApagarPasta(origem);
}

void SistemaFicheiros::CopiarPasta(const QString& origem, const QString& destino, bool sobrescrever) {
  if (!ExistePasta(origem)) Falhar(QStringLiteral("A pasta \"%1\" não existe.").arg(origem));
  // A folder copied onto itself is left as it is.
  if (QFileInfo::exists(destino) && MesmoCaminho(origem, destino)) return;
  CriarPasta(destino);
  // Retirado then Acrescentado drop the destination's cached listing and those below it, which the
  // copy changes, and record the folder again in its parent's listing.
  Retirado(destino);  // its own listing changes below
  Acrescentado(destino);
#ifdef Q_OS_UNIX
  // Each top folder is opened by path once; CopiaArvore reaches every entry below through these
  // descriptors.
  Descritor o(::open(QFile::encodeName(origem).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (o.fd() < 0) Falhar(QStringLiteral("Não foi possível ler a pasta \"%1\".").arg(origem));
  Descritor d(::open(QFile::encodeName(destino).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.fd() < 0) Falhar(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(destino));
  // Links and special entries are copied by path through CopiarFicheiro, which updates the caches;
  // the files and folders CopiaArvore makes itself are not recorded, which is why the listings
  // below destino were dropped above.
  CopiaArvore(sobrescrever, [this, sobrescrever](const QString& de, const QString& para) {
    CopiarFicheiro(de, para, sobrescrever);
  }).Copiar(o.fd(), d.fd(), QDir::cleanPath(origem), QDir::cleanPath(destino));
#else
  const QDir dirOrigem(origem);
  QDirIterator it(origem, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString caminho = it.next();
    const QFileInfo fi = it.fileInfo();
    // The entry's path relative to origem, rebuilt under destino.
    const QString alvo = QDir(destino).filePath(dirOrigem.relativeFilePath(caminho));
    // A link to a folder is not entered as a folder; it goes to CopiarFicheiro as a single entry.
    if (fi.isDir() && !fi.isSymLink())
      CriarPasta(alvo);
    else
      CopiarFicheiro(caminho, alvo, sobrescrever);
  }
#endif
}

void SistemaFicheiros::ApagarPasta(const QString& caminho) {
  if (!ExistePasta(caminho)) Falhar(QStringLiteral("A pasta \"%1\" não existe.").arg(caminho));
  QDir dir(caminho);
  // The caches are dropped before removal, so even a partial failure leaves no cached listing of
  // the tree.
  Retirado(caminho);
  if (dir.removeRecursively()) return;
  // Read-only entries: make them writable and try again.
  QDirIterator it(caminho, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  // The folder itself first, then each entry as the iterator finds it, a folder before its
  // contents, so folders regain access before their entries are reached.
  TornarEscrevivel(caminho);
  while (it.hasNext()) TornarEscrevivel(it.next());
  if (!dir.removeRecursively())
    Falhar(QStringLiteral("Não foi possível apagar a pasta \"%1\".").arg(caminho));
}

void SistemaFicheiros::MoverFicheiro(const QString& origem, const QString& destino) {
  if (!ExisteFicheiro(origem)) Falhar(QStringLiteral("O ficheiro \"%1\" não existe.").arg(origem));
  // The same file under two spellings or through a link: nothing to do.
  if (MesmoCaminho(origem, destino)) return;
  if (QFileInfo::exists(destino))
    Falhar(QStringLiteral("Não é possível mover o ficheiro \"%1\" para \"%2\": o destino já existe.")
               .arg(origem, destino));
  CriarPasta(QFileInfo(destino).absolutePath());
  if (!QFile::rename(origem, destino))
    Falhar(QStringLiteral("Não foi possível mover o ficheiro \"%1\" para \"%2\".").arg(origem, destino));
  Retirado(origem);
  Acrescentado(destino);
}

void SistemaFicheiros::CopiarFicheiro(const QString& origem, const QString& destino, bool sobrescrever) {
  if (MesmoCaminho(origem, destino)) return;
  // With sobrescrever false an existing destino fails; with true it is made writable and removed
  // first, since QFile::copy does not replace an existing file.
  if (QFileInfo::exists(destino)) {
    if (!sobrescrever)
      Falhar(QStringLiteral("Não é possível copiar o ficheiro \"%1\" para \"%2\": o destino já existe.")
                 .arg(origem, destino));
    TornarEscrevivel(destino);
    if (!QFile::remove(destino)) Falhar(QStringLiteral("Não foi possível substituir \"%1\".").arg(destino));
  }
  if (!QFile::copy(origem, destino))
    Falhar(QStringLiteral("Não foi possível copiar o ficheiro \"%1\" para \"%2\".").arg(origem, destino));
  Acrescentado(destino);
}

void SistemaFicheiros::ApagarFicheiro(const QString& caminho) {
  // Nothing there, not even a dangling link: returns quietly, so deleting twice is harmless.
  if (!QFileInfo::exists(caminho) && !QFileInfo(caminho).isSymLink()) return;
  TornarEscrevivel(caminho);
  if (!QFile::remove(caminho))
    Falhar(QStringLiteral("Não foi possível apagar o ficheiro \"%1\".").arg(caminho));
  Retirado(caminho);
}

QStringList SistemaFicheiros::ListarSubpastas(const QString& caminho) const {
  // Sorted by name, hidden ones included; Dirs without NoSymLinks also lists links to folders.
  return QDir(caminho).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList SistemaFicheiros::ListarFicheiros(const QString& caminho) const {
  // Files and System together take links and special files as well as regular files, hidden ones
  // too, sorted by name.
  return QDir(caminho).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void SistemaFicheiros::VerificarSegmento(const QString& codigo) {
  const QString c = codigo.trimmed();
  // The trimmed form catches blank names and " .. "; the raw code is checked for either separator
  // and NUL, so the joined path gains exactly one segment. "A12" passes; "a/b", "." and "  " fail.
  if (codigo.isEmpty() || c.isEmpty() || c == QLatin1String(".") || c == QLatin1String("..") ||
      codigo.contains(QLatin1Char('/')) || codigo.contains(QLatin1Char('\\')) || codigo.contains(QChar(0)))
    Falhar(QStringLiteral("O código \"%1\" não pode ser usado como nome de pasta.").arg(codigo));
}

QString SistemaFicheiros::Juntar(const QString& base, const QString& segmento) {
  VerificarSegmento(segmento);
  // Only a checked segment is joined, with no listing and no case lookup.
  return CaminhoEntrada(base, segmento);
}

QString SistemaFicheiros::CaminhoLocal(const QString& caminho) {
  QString r = caminho;
#ifndef Q_OS_WIN
  // Off Windows backslashes are taken as separators too, so a Windows-style central path becomes a
  // slash path before cleaning.
  r.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
  return QDir::cleanPath(r);
}

QString SistemaFicheiros::ResolverSemCaso(const QString& base, const QString& relativo) {
  QString actual = base;
  const QStringList segmentos = QString(relativo)
                                    .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                    .split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& seg : segmentos) {
    const QDir dir(actual);
    QString escolhido = seg;
    // A segment found as written is kept; otherwise the first entry equal to it ignoring case is
    // taken, and if none is, the segment stays as written and the later ones are resolved under a
    // path that does not exist.
    if (!QFileInfo(dir.filePath(seg)).exists()) {
      const QStringList entradas = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      for (const QString& e : entradas)
        if (e.compare(seg, Qt::CaseInsensitive) == 0) {
          escolhido = e;
          break;
        }
    }
    actual = dir.filePath(escolhido);
  }
  return actual;
}

QString SistemaFicheiros::RaizDocumentos(const QString& caminhoCentral) {
  // The documents root is documentos/pendentes under the central path, each segment matched in any
  // case.
  return ResolverSemCaso(CaminhoLocal(caminhoCentral), QStringLiteral("documentos/pendentes"));
}

}  // namespace tabrivo
