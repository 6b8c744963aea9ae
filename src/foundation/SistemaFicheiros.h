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
  // Creates the folder inside its parent, which must exist (never made here); an existing
  // folder is left as it is.
  void CriarSubpasta(const QString& caminho);
  // ExistePasta, remembering the folders found: a folder asked about again and again (a
  // document root) is asked of the system once per object.
  bool ExistePastaLembrada(const QString& caminho) const;
  // False when the kept listing of pasta (see Entrada) has no entry nome in any letter
  // case, so nothing needs asking; true otherwise, and when pasta has no kept listing.
  bool TalvezNaPasta(const QString& pasta, const QString& nome) const;

  // Moves a folder, making the destination's parent when missing. A move onto itself
  // leaves it where it is; a destination that already exists is an error. Across file
  // systems the folder is copied, then removed.
  void MoverPasta(const QString& origem, const QString& destino);
  // The same move when origem is a folder and nothing is at destino yet; otherwise false,
  // and nothing changes.
  bool MoverPastaSeLivre(const QString& origem, const QString& destino);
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

  // Work confined to one tree: below the folder given, no link is ever followed (the
  // folder itself is taken as the person wrote it). Segments are checked one by one as
  // codes are (VerificarSegmento).

  // Deletes caminho with everything inside. A link met, caminho itself included, is
  // removed itself and what it points to is left alone; modes are changed (to empty a
  // folder the owner may not write) only on folders of the tree, never through a link.
  // Raises naming the entry that could not go, or when caminho does not exist.
  void ApagarPastaSemSeguirLigacoes(const QString& caminho);
  // Creates base/segmentos one level at a time. A level that is a link is an error naming
  // it, as is a level on the way that is no folder. True when the last level was created;
  // false when an entry of that name (not a link) was already there.
  bool CriarPastaSemSeguirLigacoes(const QString& base, const QStringList& segmentos);
  // Creates or overwrites the file base/segmentos with conteudo. A link on the way or at
  // the file itself (also a file with other hard links) is an error naming it. False when
  // the file cannot be written otherwise (no permission, not a plain file, no space).
  bool EscreverFicheiroSemSeguirLigacoes(const QString& base, const QStringList& segmentos,
                                         const QByteArray& conteudo);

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
  // The same path, without listing pasta when nome can be spelt one way only (no letters in
  // it): then the entry is nome as written.
  QString EntradaSemListar(const QString& pasta, const QString& nome);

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
  // The move as one step that never replaces, where the system has one: 0 when done, else
  // the system's error code.
  int Renomear(const QString& origem, const QString& destino);
  QHash<QString, QStringList>& GuardarListagem(const QString& pasta, QHash<QString, QStringList> nomes);

  // folder -> its listing: name folded to one case -> the names spelt that way on disk
  QHash<QString, QHash<QString, QStringList>> listagens_;
  // The same folders in order, so that the listings below a folder that moves are found
  // together, and the length of the shortest: no folder above it has a listing.
  std::set<QString> pastasListadas_;
  qsizetype menorPasta_ = std::numeric_limits<qsizetype>::max();
  // The folders ExistePastaLembrada found, in order (a folder moved away takes those below).
  mutable std::set<QString> pastasLembradas_;
};

}  // namespace tabrivo
