#pragma once

#include <QString>

// Moving a client folder to another folder tree without ever losing a file. On the same
// file system the folder is renamed. Across file systems it is copied under a temporary
// name beside its destination, compared with the origin file by file, renamed into place,
// and only then the origin is set aside and removed. A run stopped anywhere and repeated
// ends the same: a half copy is thrown away and redone, and an origin left beside a
// complete, equal destination is removed.
namespace tabrivo::separar {

enum class MovimentoPasta { Movida, JaMovida, SemOrigem };

// Moves origem to destino (the moved folder's own new path). A destination that exists and
// is not an equal copy of the origin is an error naming it; every failure raises
// ErroTabrivo.
MovimentoPasta MoverPastaVerificada(const QString& origem, const QString& destino);

// The usual case in one step: origem (under that very spelling) renamed to destino on the
// same file system, where nothing is at destino and its folder exists. False, with nothing
// changed, in every other case: MoverPastaVerificada then takes the long way.
bool RenomearSeLivre(const QString& origem, const QString& destino);

// The copy, check and removal used across file systems (also when a rename is possible).
void CopiarVerificarRemover(const QString& origem, const QString& destino);

// Whether two trees hold the same entries: folders, links with the same target, files with
// the same content.
bool ArvoresIguais(const QString& a, const QString& b);

// The temporary names of a folder's move: the copy being made beside the destination, and
// the origin set aside before it is removed.
QString NomeCopiaParcial(const QString& destino);
QString NomeOrigemPosta(const QString& origem);

}  // namespace tabrivo::separar
