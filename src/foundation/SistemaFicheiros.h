#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <limits>
#include <set>

namespace tabrivo {

// Folders and files of one window or run. Every failure raises ErroTabrivo naming the
// path(s) concerned.
class SistemaFicheiros {
 public:
  bool ExistePasta(const QString& caminho) const;
  bool ExisteFicheiro(const QString& caminho) const;
  // Anything at that path: a folder, a file, a link (even one that leads nowhere).
  bool ExisteEntrada(const QString& caminho) const;

  // Creates the folder and any missing parents.
  void CriarPasta(const QString& caminho);

  // Moves a folder, making the destination's parent when missing. A move onto itself
  // leaves it where it is; a destination that already exists is an error. Across file
  // systems the folder is copied, then removed.
  void MoverPasta(const QString& origem, const QString& destino);
  // Copies a folder and everything in it, overwriting files of the same name. Each file
  // takes the permissions of its original; an entry that is a link is copied as the
  // single-file copy below copies it.
  void CopiarPasta(const QString& origem, const QString& destino, bool sobrescrever = true);
  // Deletes a folder and everything in it, read-only files included.
  void ApagarPasta(const QString& caminho);

  void MoverFicheiro(const QString& origem, const QString& destino);
  void CopiarFicheiro(const QString& origem, const QString& destino, bool sobrescrever = true);
  void ApagarFicheiro(const QString& caminho);

  // Names of the subfolders / files directly inside caminho, sorted.
  QStringList ListarSubpastas(const QString& caminho) const;
  QStringList ListarFicheiros(const QString& caminho) const;

  // A client or process code becomes exactly one path segment: a code that is empty or
  // holds a separator, "..", "." or a NUL is refused before any path is built.
  static void VerificarSegmento(const QString& codigo);
  // base joined with one checked segment.
  static QString Juntar(const QString& base, const QString& segmento);

  // The entry nome of pasta, found without regard to letter case (an existing entry's own
  // spelling wins), or pasta/nome as written when there is none. Folder listings are
  // kept between calls, and changes made through this object keep them right, so a run
  // over thousands of folders lists each folder once and asks the disk nothing more.
  QString Entrada(const QString& pasta, const QString& nome);

  // The existing entry of base/relativo found without regard to letter case, segment by
  // segment; where a segment does not exist it is kept as written.
  static QString ResolverSemCaso(const QString& base, const QString& relativo);

  // The document root: the central path + documentos/pendentes, found without regard to
  // letter case. The central path may be written with backslashes.
  static QString RaizDocumentos(const QString& caminhoCentral);
  // A path as written in the settings, with the platform's separators.
  static QString CaminhoLocal(const QString& caminho);

 private:
  void Acrescentado(const QString& caminho);
  void Retirado(const QString& caminho);
  QHash<QString, QStringList>& GuardarListagem(const QString& pasta, QHash<QString, QStringList> nomes);

  // folder -> its listing: name folded to one case -> the names spelt that way on disk
  QHash<QString, QHash<QString, QStringList>> listagens_;
  // The same folders in order, so that the listings below a folder that moves are found
  // together, and the length of the shortest: no folder above it has a listing.
  std::set<QString> pastasListadas_;
  qsizetype menorPasta_ = std::numeric_limits<qsizetype>::max();
};

}  // namespace tabrivo
