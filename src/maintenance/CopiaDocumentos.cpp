/*
 * Lists and copies folder trees without ever following a link. ListarEntradas reads one folder,
 * sorting subfolder and file names with OrdenarComoWindows and setting links and special entries
 * aside by full path. Contar and CopiarConteudo build on it and walk the tree depth first, files
 * of a folder before its subfolders. Unix builds use system calls directly, opening with
 * O_NOFOLLOW and stat-ing with AT_SYMLINK_NOFOLLOW; other builds go through QFile and QFileInfo.
 * Each failure raises ErroTabrivo, and a failed copy names both paths.
 */
#include "maintenance/CopiaDocumentos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "foundation/ErroTabrivo.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace tabrivo::importar {

namespace {

QString Nativo(const QString& caminho) { return QDir::toNativeSeparators(caminho); }

// Every copy failure ends here, with both paths in native separators. Being [[noreturn]], a caller
// can use it as the whole body of an if and trust that nothing after it runs.
[[noreturn]] void FalharCopia(const QString& origem, const QString& destino, const QString& motivo) {
  throw ErroTabrivo(QStringLiteral("Não foi possível copiar \"%1\" para \"%2\": %3")
                        .arg(Nativo(origem), Nativo(destino), motivo));
}

// Upper-cases each UTF-16 unit on its own with QChar::toUpper, so the key is exactly as long as
// the name.
QString Maiusculas(const QString& s) {
  QString r = s;
  for (QChar& c : r) c = c.toUpper();
  return r;
}

#ifdef Q_OS_UNIX

QString MotivoSistema(int erro) { return QString::fromLocal8Bit(std::strerror(erro)); }

// Owns one file descriptor and closes it on scope exit, including when FalharCopia throws. It
// cannot be copied, so the descriptor is never closed twice.
class Descritor {
 public:
  explicit Descritor(int fd) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int fd() const { return fd_; }
  // Returns close's own result so a failed final flush can be reported. fd_ then becomes -1, so
  // the destructor does not close again.
  int Fechar() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// The bytes of `de` onto `para`, up to the end of `de`: in the kernel where it can,
// otherwise through a buffer.
bool CopiarBytes(int de, int para, int& erro) {
  // copy_file_range with null offsets advances both files' positions, and each call asks for up to
  // 1 GiB. A return of 0 means the source is at its end. The listed errors switch to read/write
  // only while no byte has moved; after that any error fails the copy.
  bool copiouAlgo = false;
  for (;;) {
    const ssize_t n = ::copy_file_range(de, nullptr, para, nullptr, size_t{1} << 30, 0);
    if (n > 0) {
      copiouAlgo = true;
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    if (!copiouAlgo && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
    erro = errno;
    return false;
  }
  constexpr size_t kBuffer = size_t{1} << 20;
  // A 1 MiB buffer, allocated once per thread and reused by every later copy on that thread.
  thread_local std::unique_ptr<char[]> buffer(new char[kBuffer]);
  for (;;) {
    const ssize_t lidos = ::read(de, buffer.get(), kBuffer);
    if (lidos == 0) return true;
    if (lidos < 0) {
      if (errno == EINTR) continue;
      erro = errno;
      return false;
    }
    // write may take only part of the buffer, so it loops until every byte read is written; EINTR
    // retries the same slice.
    for (ssize_t escritos = 0; escritos < lidos;) {
      const ssize_t w = ::write(para, buffer.get() + escritos, static_cast<size_t>(lidos - escritos));
      if (w < 0) {
        if (errno == EINTR) continue;
        erro = errno;
        return false;
      }
      escritos += w;
    }
  }
}

qint64 CopiarFicheiro(const QString& origem, const QString& destino) {
  const QByteArray o = QFile::encodeName(origem), d = QFile::encodeName(destino);
  // With O_NOFOLLOW, a link as the source makes open fail, and the copy raises instead of reading
  // the link's target.
  Descritor de(::open(o.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (de.fd() < 0) FalharCopia(origem, destino, MotivoSistema(errno));
  struct stat st {};
  if (::fstat(de.fd(), &st) != 0) FalharCopia(origem, destino, MotivoSistema(errno));
  // fstat on the open descriptor checks the file actually opened. A directory, FIFO or device
  // raises here.
  if (!S_ISREG(st.st_mode)) FalharCopia(origem, destino, QStringLiteral("não é um ficheiro"));
  // A file of the same name is replaced; a link in its place is not written through.
  Descritor para(::open(d.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(st.st_mode & 0777)));
  // The source's permission bits (less umask) only apply when open creates the file; a replaced
  // file keeps its own mode.
  if (para.fd() < 0) FalharCopia(origem, destino, MotivoSistema(errno));
  int erro = 0;
  if (!CopiarBytes(de.fd(), para.fd(), erro)) FalharCopia(origem, destino, MotivoSistema(erro));
  // Times come from the fstat taken at open, access then modification, as futimens expects. They
  // are set before close.
  const struct timespec tempos[2] = {st.st_atim, st.st_mtim};
  if (::futimens(para.fd(), tempos) != 0) FalharCopia(origem, destino, MotivoSistema(errno));
  if (para.Fechar() != 0) FalharCopia(origem, destino, MotivoSistema(errno));
  // The size reported is the one fstat saw at open, not a count of bytes copied.
  return st.st_size;
}

#else

qint64 CopiarFicheiro(const QString& origem, const QString& destino) {
  QFile de(origem);
  if (!de.open(QIODevice::ReadOnly)) FalharCopia(origem, destino, de.errorString());
  QFile para(destino);
  if (!para.open(QIODevice::WriteOnly | QIODevice::Truncate)) FalharCopia(origem, destino, para.errorString());
  qint64 total = 0;
  QByteArray buffer;
  // An empty read means either the end or an error, so the error check after the loop tells the
  // two apart.
  while (!(buffer = de.read(1 << 20)).isEmpty()) {
    if (para.write(buffer) != buffer.size()) FalharCopia(origem, destino, para.errorString());
    total += buffer.size();
  }
  if (de.error() != QFileDevice::NoError) FalharCopia(origem, destino, de.errorString());
  const QFileInfo info(origem);
  para.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
  para.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
  para.close();
  if (para.error() != QFileDevice::NoError) FalharCopia(origem, destino, para.errorString());
  return total;
}

#endif

}  // namespace

// Each name's upper-case form is made once.
void OrdenarComoWindows(QStringList& nomes) {
  // Zero or one name is already in order.
  if (nomes.size() < 2) return;
  std::vector<std::pair<QString, QString>> chaves;
  chaves.reserve(static_cast<size_t>(nomes.size()));
  for (const QString& n : nomes) chaves.emplace_back(Maiusculas(n), n);
  // Ties on the upper-case key fall back to a case-sensitive compare of the names, so the result
  // never depends on input order. Example: {"b","A","a"} gives keys B, A, A and sorts to A, a, b.
  std::sort(chaves.begin(), chaves.end(), [](const auto& x, const auto& y) {
    const int c = QString::compare(x.first, y.first, Qt::CaseSensitive);
    return c != 0 ? c < 0 : QString::compare(x.second, y.second, Qt::CaseSensitive) < 0;
  });
  for (qsizetype k = 0; k < nomes.size(); ++k) nomes[k] = chaves[static_cast<size_t>(k)].second;
}

Entradas ListarEntradas(const QString& pasta, bool tamanhos) {
  Entradas r;
  std::vector<std::pair<QString, qint64>> ficheiros;
#ifdef Q_OS_UNIX
  // One pass over the folder: the entry's type from the listing where the file system
  // gives it, a stat of the entry itself (never through a link) otherwise or for a size.
  const QByteArray caminho = QFile::encodeName(pasta);
  DIR* dir = ::opendir(caminho.constData());
  if (dir == nullptr)
    throw ErroTabrivo(
        QStringLiteral("Não foi possível ler a pasta \"%1\": %2").arg(Nativo(pasta), MotivoSistema(errno)));
  const QDir base(pasta);
  while (const struct dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    unsigned char tipo = e->d_type;
    qint64 tamanho = 0;
    // Only an unknown type, or a regular file whose size is wanted, costs a stat. A DT_LNK entry,
    // even one pointing to a folder, goes straight to ignoradas.
    if (tipo == DT_UNKNOWN || (tipo == DT_REG && tamanhos)) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int erro = errno;
        ::closedir(dir);
        throw ErroTabrivo(QStringLiteral("Não foi possível ler \"%1\": %2")
                              .arg(Nativo(base.filePath(QFile::decodeName(e->d_name))), MotivoSistema(erro)));
      }
      // Any type other than folder, file or link becomes DT_FIFO, which only serves to send the
      // entry to ignoradas.
      tipo = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
      tamanho = st.st_size;
    }
    const QString nome = QFile::decodeName(e->d_name);
    if (tipo == DT_DIR)
      r.pastas << nome;
    else if (tipo == DT_REG)
      ficheiros.emplace_back(nome, tamanho);
    else
      r.ignoradas << Nativo(base.filePath(nome));
  }
  ::closedir(dir);
#else
  Q_UNUSED(tamanhos);
  if (!QFileInfo(pasta).isDir() || !QFileInfo(pasta).isReadable())
    throw ErroTabrivo(QStringLiteral("Não foi possível ler a pasta \"%1\".").arg(Nativo(pasta)));
  const QFileInfoList lista = QDir(pasta).entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QFileInfo& i : lista) {
    // Links and junctions are tested first because QFileInfo::isDir and isFile answer for a link's
    // target.
    if (i.isSymLink() || i.isJunction())
      r.ignoradas << Nativo(i.filePath());
    else if (i.isDir())
      r.pastas << i.fileName();
    else if (i.isFile())
      ficheiros.emplace_back(i.fileName(), i.size());
    else
      r.ignoradas << Nativo(i.filePath());
  }
#endif
  OrdenarComoWindows(r.pastas);
  std::vector<std::pair<QString, qint64>> ordenados = std::move(ficheiros);
  {
    QStringList nomes;
    // Names are unique within one folder, so a hash by exact name carries each size through the
    // sort.
    QHash<QString, qint64> tamanhoDe;
    for (const auto& [nome, tamanho] : ordenados) {
      nomes << nome;
      tamanhoDe.insert(nome, tamanho);
    }
    OrdenarComoWindows(nomes);
    for (const QString& nome : nomes) {
      r.ficheiros << nome;
      r.tamanhos << tamanhoDe.value(nome);
    }
  }
  // Ignored paths get a plain case-sensitive sort, not the Windows order.
  r.ignoradas.sort();
  return r;
}

void Contar(const QString& origem, bool tudo, Contagem& contagem) {
  // Sizes are asked for here, and bytes sums them. Ignored entries from every level visited
  // accumulate in contagem.
  const Entradas e = ListarEntradas(origem);
  contagem.ficheiros += e.ficheiros.size();
  contagem.bytes += std::accumulate(e.tamanhos.cbegin(), e.tamanhos.cend(), qint64{0});
  contagem.ignoradas << e.ignoradas;
  if (tudo)
    for (const QString& p : e.pastas) Contar(QDir(origem).filePath(p), true, contagem);
}

void CriarPastaNova(const QString& caminho) {
#ifdef Q_OS_UNIX
  const QByteArray c = QFile::encodeName(caminho);
  // mkdir fails with EEXIST on any existing entry, a link included, so the folder made is always
  // new.
  if (::mkdir(c.constData(), 0777) != 0)
    throw ErroTabrivo(QStringLiteral("Não foi possível criar a pasta \"%1\": %2")
                          .arg(Nativo(caminho), MotivoSistema(errno)));
#else
  if (QFileInfo::exists(caminho) || !QDir().mkdir(caminho))
    throw ErroTabrivo(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(Nativo(caminho)));
#endif
}

void CopiarConteudo(const QString& origem, const QString& destino, bool tudo, const FicheiroCopiado& copiado) {
  // Sizes are not asked for, since CopiarFicheiro reports each file's size from its own fstat.
  const Entradas e = ListarEntradas(origem, false);
  const QDir o(origem), d(destino);
  for (const QString& f : e.ficheiros) {
    const qint64 bytes = CopiarFicheiro(o.filePath(f), d.filePath(f));
    if (copiado) copiado(bytes);
  }
  if (!tudo) return;
  for (const QString& p : e.pastas) {
    const QString alvo = d.filePath(p);
    // Files of the same name are replaced, so a folder already there is copied into (never
    // through a link).
#ifdef Q_OS_UNIX
    struct stat st {};
    const QByteArray a = QFile::encodeName(alvo);
    // On EEXIST, lstat accepts the entry only if it is a real folder. A link or a file in that
    // place raises.
    if (::mkdir(a.constData(), 0777) != 0 && !(errno == EEXIST && ::lstat(a.constData(), &st) == 0 && S_ISDIR(st.st_mode)))
      throw ErroTabrivo(
          QStringLiteral("Não foi possível criar a pasta \"%1\": %2").arg(Nativo(alvo), MotivoSistema(errno)));
#else
    if (!QFileInfo(alvo).isDir() || QFileInfo(alvo).isSymLink()) CriarPastaNova(alvo);
#endif
    // The copy of the subfolder finishes before the next sibling starts.
    CopiarConteudo(o.filePath(p), alvo, true, copiado);
  }
}

}  // namespace tabrivo::importar
