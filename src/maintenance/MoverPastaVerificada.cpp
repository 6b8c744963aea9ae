/*
 * Moves a folder tree to a new path so that no file is lost if the run stops at any point.
 * MoverPastaVerificada first tries a rename that refuses to replace anything at the destination,
 * creating the destination's parent once if the rename reports it missing. A cross-device failure
 * leads to CopiarVerificarRemover, which copies into a hidden partial name beside the destination,
 * restores file modification times, compares both trees entry by entry, renames the copy into
 * place and only then renames the origin to a hidden set-aside name and deletes it. A repeated
 * call recognises each leftover state through those two temporary names and ArvoresIguais.
 */
#include "maintenance/MoverPastaVerificada.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#endif

namespace tabrivo::separar {

namespace fs = std::filesystem;

namespace {

// Goes through UTF-16 so the path does not depend on the local 8-bit encoding.
fs::path Caminho(const QString& c) { return fs::path(c.toStdU16String()); }

QString Texto(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

[[noreturn]] void Falhar(const QString& texto) { throw ErroTabrivo(texto); }

// Uses symlink_status, so a dangling link counts as existing; the error code is dropped, so a path
// whose status cannot be read reads as absent.
bool Existe(const QString& c) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(Caminho(c), ec));
}

// Removes a tree without following any link in it.
void Remover(const QString& c) {
  // A missing tree returns without any call into SistemaFicheiros.
  if (!Existe(c)) return;
  SistemaFicheiros().ApagarPastaSemSeguirLigacoes(c);
}

// One entry of a listing: its type without following links, the byte size for regular files only
// and the stored link text for links; unused fields stay zero or empty so they compare equal.
struct Entrada {
  fs::file_type tipo;
  std::uintmax_t tamanho = 0;
  fs::path alvo;  // of a link
};

// Keys are paths relative to raiz, so two trees at different places give comparable keys, and
// std::map keeps them sorted, which lets ArvoresIguais walk two listings in step. With
// directory_options::none, links to folders are listed but not descended into.
std::map<fs::path, Entrada> Listar(const fs::path& raiz) {
  std::map<fs::path, Entrada> r;
  std::error_code ec;
  // Iteration stops at the first error, which is then raised instead of returning a partial
  // listing.
  for (fs::recursive_directory_iterator it(raiz, fs::directory_options::none, ec), fim; !ec && it != fim;
       it.increment(ec)) {
    const fs::file_status s = it->symlink_status();
    Entrada e{s.type(), 0, {}};
    if (s.type() == fs::file_type::regular) e.tamanho = it->file_size();
    // The link text is recorded as written, not resolved, so two links match only when they hold
    // the same text.
    if (s.type() == fs::file_type::symlink) e.alvo = fs::read_symlink(it->path());
    // Example: raiz /a and entry /a/x/y.txt give the key x/y.txt.
    r.emplace(it->path().lexically_relative(raiz), e);
  }
  if (ec) Falhar(QStringLiteral("Não foi possível ler a pasta \"%1\": %2").arg(QString::fromStdU16String(raiz.u16string()), Texto(ec)));
  return r;
}

// Reads both files in blocks of 1 << 20 bytes until both are at end; a file that cannot be opened
// counts as different, and a length difference shows as unequal blocks.
bool MesmoConteudo(const fs::path& a, const fs::path& b) {
  QFile fa(QString::fromStdU16String(a.u16string())), fb(QString::fromStdU16String(b.u16string()));
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
  constexpr qint64 kBloco = 1 << 20;
  while (!fa.atEnd() || !fb.atEnd())
    if (fa.read(kBloco) != fb.read(kBloco)) return false;
  return true;
}

}  // namespace

// For destino /x/y/Cliente gives /x/y/.Cliente.separar-parcial: hidden, and on the destination's
// file system, so the final rename stays within it.
QString NomeCopiaParcial(const QString& destino) {
  const QFileInfo fi(destino);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".separar-parcial");
}

// Same scheme beside the origin: /a/b/P gives /a/b/.P.separar-apagar, on the origin's file system
// so setting it aside is a plain rename.
QString NomeOrigemPosta(const QString& origem) {
  const QFileInfo fi(origem);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".separar-apagar");
}

// Folders compare only by relative path and type; their contents compare through their own
// entries. The first mismatch of path, type, link text, size or content ends the comparison.
bool ArvoresIguais(const QString& a, const QString& b) {
  const fs::path pa = Caminho(a), pb = Caminho(b);
  const auto la = Listar(pa), lb = Listar(pb);
  // Equal counts must hold before the paired walk, because the loop tests only x against la.end().
  if (la.size() != lb.size()) return false;
  for (auto x = la.begin(), y = lb.begin(); x != la.end(); ++x, ++y) {
    if (x->first != y->first || x->second.tipo != y->second.tipo) return false;
    if (x->second.tipo == fs::file_type::symlink && x->second.alvo != y->second.alvo) return false;
    if (x->second.tipo == fs::file_type::regular &&
        (x->second.tamanho != y->second.tamanho || !MesmoConteudo(pa / x->first, pb / y->first)))
      return false;
  }
  return true;
}

// The origin is touched only after the copy is complete, equal and under its final name; any
// failure before that removes the partial copy and throws ErroTabrivo with the origin left in
// place.
void CopiarVerificarRemover(const QString& origem, const QString& destino) {
  const QString parcial = NomeCopiaParcial(destino);
  Remover(parcial);  // what a stopped copy left
  std::error_code ec;
  // copy_symlinks copies links as links rather than their targets, matching the link-text
  // comparison in ArvoresIguais.
  fs::copy(Caminho(origem), Caminho(parcial), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    Remover(parcial);
    Falhar(QStringLiteral("Não foi possível copiar a pasta \"%1\" para \"%2\": %3").arg(origem, destino, Texto(ec)));
  }
  // The files keep their dates, as a move keeps them.
  for (fs::recursive_directory_iterator it(Caminho(origem), ec), fim; !ec && it != fim; it.increment(ec)) {
    if (it->symlink_status().type() != fs::file_type::regular) continue;
    // Errors reading or setting a time are ignored per file: a date that could not be copied does
    // not fail the move.
    std::error_code e2;
    const auto quando = fs::last_write_time(it->path(), e2);
    if (!e2) fs::last_write_time(Caminho(parcial) / it->path().lexically_relative(Caminho(origem)), quando, e2);
  }
  // A copy that differs is discarded and the origin stays where it was.
  if (!ArvoresIguais(origem, parcial)) {
    Remover(parcial);
    Falhar(QStringLiteral("A cópia da pasta \"%1\" para \"%2\" não ficou igual ao original; a pasta não foi movida.")
               .arg(origem, destino));
  }
  // The whole copy reaches the destination name in one rename, so an existing destination beside a
  // remaining origin means a finished copy.
  fs::rename(Caminho(parcial), Caminho(destino), ec);
  if (ec) {
    Remover(parcial);
    Falhar(QStringLiteral("Não foi possível mover a pasta \"%1\" para \"%2\": %3").arg(origem, destino, Texto(ec)));
  }
  // Set aside in one step, so a stop while removing never leaves a half origin under its name.
  const QString posta = NomeOrigemPosta(origem);
  // Clears a set-aside origin left by an earlier stopped run, so the rename below finds its name
  // free.
  Remover(posta);
  fs::rename(Caminho(origem), Caminho(posta), ec);
  // The destination is complete at this point, so the message reports that only the origin
  // remains.
  if (ec) Falhar(QStringLiteral("A pasta \"%1\" foi copiada para \"%2\" mas não pôde ser retirada: %3").arg(origem, destino, Texto(ec)));
  // If the process stops during this removal, a rerun finds no origin but an existing destination
  // and removes the set-aside name in MoverPastaVerificada.
  Remover(posta);
}

namespace {

// A rename that never replaces what is at the destination (not even an empty folder).
// nullopt: the destination exists.
std::optional<std::error_code> RenomearSemSubstituir(const QString& origem, const QString& destino) {
#ifdef Q_OS_LINUX
  // renameat2 with RENAME_NOREPLACE makes the existence check and the rename one kernel call;
  // encodeName gives the names in the local file-name encoding.
  const QByteArray o = QFile::encodeName(origem), d = QFile::encodeName(destino);
  if (::renameat2(AT_FDCWD, o.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0) return std::error_code();
  // ENOTEMPTY is taken as the destination existing too.
  if (errno == EEXIST || errno == ENOTEMPTY) return std::nullopt;
  // EINVAL and ENOSYS mean the flag is not supported by the file system or kernel, so control
  // falls to the portable check below; any other errno is returned as the failure.
  if (errno != EINVAL && errno != ENOSYS) return std::error_code(errno, std::generic_category());
#endif
  // Where the file system cannot refuse a replacement itself.
  if (Existe(destino)) return std::nullopt;
  std::error_code ec;
  // An empty error code means success; the caller tells success, refusal (nullopt) and failure
  // apart.
  fs::rename(Caminho(origem), Caminho(destino), ec);
  return ec;
}

// The destination is there: a move stopped after its copy was complete left the origin
// beside an equal copy; anything else is not overwritten.
MovimentoPasta DestinoExistente(const QString& origem, const QString& destino) {
  // Only a real folder, not a link to one, whose tree equals the origin counts as a completed
  // copy; the origin is then set aside and removed in the same two steps as
  // CopiarVerificarRemover.
  if (!QFileInfo(destino).isSymLink() && QFileInfo(destino).isDir() && ArvoresIguais(origem, destino)) {
    const QString posta = NomeOrigemPosta(origem);
    Remover(posta);
    std::error_code ec;
    fs::rename(Caminho(origem), Caminho(posta), ec);
    if (ec) Falhar(QStringLiteral("Não foi possível retirar a pasta \"%1\": %2").arg(origem, Texto(ec)));
    Remover(posta);
    return MovimentoPasta::JaMovida;
  }
  // Any other destination, including a file or a link, throws; Falhar does not return, so no
  // return statement follows.
  Falhar(QStringLiteral("O destino \"%1\" já existe.").arg(destino));
}

}  // namespace

// On platforms other than Linux it reports false without any file-system call.
bool RenomearSeLivre(const QString& origem, const QString& destino) {
#ifdef Q_OS_LINUX
  const QByteArray o = QFile::encodeName(origem), d = QFile::encodeName(destino);
  // Any failure, whether an existing destination, a missing parent, a cross-device move or an
  // unsupported flag, gives false; errno is not inspected.
  return ::renameat2(AT_FDCWD, o.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0;
#else
  Q_UNUSED(origem);
  Q_UNUSED(destino);
  return false;
#endif
}

MovimentoPasta MoverPastaVerificada(const QString& origem, const QString& destino) {
  // No origin: either nothing to move, or an earlier run got past the copy, in which case the
  // destination exists and at most a set-aside origin remains.
  if (!Existe(origem)) {
    if (!Existe(destino)) return MovimentoPasta::SemOrigem;
    Remover(NomeOrigemPosta(origem));  // a move stopped while removing the origin
    return MovimentoPasta::JaMovida;
  }
  std::optional<std::error_code> r = RenomearSemSubstituir(origem, destino);
  // The origin was just seen to exist, so ENOENT is taken as a missing destination parent; it is
  // created with mkpath and the rename retried once, with any new error handled below.
  if (r && *r == std::errc::no_such_file_or_directory) {  // the destination's folder is missing
    QDir().mkpath(QFileInfo(destino).absolutePath());
    r = RenomearSemSubstituir(origem, destino);
  }
  if (!r) return DestinoExistente(origem, destino);
  if (!*r) return MovimentoPasta::Movida;
  // Only a cross-device error leads to the copy; any other failure throws with the system message.
  if (*r != std::errc::cross_device_link)
    Falhar(QStringLiteral("Não foi possível mover a pasta \"%1\" para \"%2\": %3").arg(origem, destino, Texto(*r)));
  // A cross-device error says nothing about whether destino exists, so it is checked here before
  // copying.
  if (Existe(destino)) return DestinoExistente(origem, destino);
  CopiarVerificarRemover(origem, destino);
  return MovimentoPasta::Movida;
}

}  // namespace tabrivo::separar
