#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Reading and copying a folder tree that comes from outside the product. No link is ever
// followed (links, and entries that are neither folders nor files, are left out and
// named), so a copy cannot leave the tree nor loop; names are taken in the order the
// Windows file system lists them, so the same tree always gives the same result.
namespace tabrivo::importar {

// Names in the order Windows lists a folder: compared letter by letter in upper case
// (names equal so are kept in a fixed order).
void OrdenarComoWindows(QStringList& nomes);

struct Entradas {
  QStringList pastas;     // names, in Windows order
  QStringList ficheiros;  // names, in Windows order
  QList<qint64> tamanhos;  // of each file (0 when not asked for)
  QStringList ignoradas;  // full paths of links and special entries
};
// The entries directly inside pasta (sizes only when asked for). A folder that cannot be
// read raises.
Entradas ListarEntradas(const QString& pasta, bool tamanhos = true);

struct Contagem {
  qint64 ficheiros = 0;
  qint64 bytes = 0;
  QStringList ignoradas;
};
// The files of origem (with tudo, of its whole tree) that a copy would take.
void Contar(const QString& origem, bool tudo, Contagem& contagem);

// Called after each file copied, with the file's size.
using FicheiroCopiado = std::function<void(qint64 bytes)>;

// Creates one folder whose parent exists; an existing entry of that name raises.
void CriarPastaNova(const QString& caminho);

// Copies the files of origem (with tudo, also its subfolders with everything in them) into
// the existing folder destino, replacing files of the same name; each file keeps its
// modification and access times. A file that cannot be read or written raises naming it.
void CopiarConteudo(const QString& origem, const QString& destino, bool tudo, const FicheiroCopiado& copiado);

}  // namespace tabrivo::importar
