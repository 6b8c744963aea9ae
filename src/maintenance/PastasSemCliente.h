#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"

namespace tabrivo {

// The client folders of the document root whose name is the code of no client: folders
// left behind by a renumbering or a compaction, which may be deleted.

struct PastaSemCliente {
  QString nome;          // the folder's name, a direct subfolder of the document root
  qint64 ficheiros = 0;  // files inside it, at any depth
  qint64 tamanho = 0;    // their total size in bytes
};

// True when a client has the code nome, compared as the database compares codes.
bool ExisteCliente(Ligacao& ligacao, const QString& nome);

// The direct subfolders of raiz whose name is no client's code, by name, with their
// files and sizes. Process and GERAL folders inside clients are never looked at. A
// missing root raises.
std::vector<PastaSemCliente> ListarPastasSemCliente(Ligacao& ligacao, const SistemaFicheiros& fs,
                                                    const QString& raiz);

// Files and bytes under the entry nome of raiz (links are not followed).
PastaSemCliente MedirPasta(const QString& raiz, const QString& nome);

// Deletes one folder of the root with everything inside. A failure is shown through
// interacao with its own description and false is returned; nothing is raised. A link
// found at the root is removed itself; what it points to is left alone.
bool RemoverPasta(SistemaFicheiros& fs, Interacao& interacao, const QString& raiz, const QString& nome);

struct ResultadoApagarPastas {
  QStringList apagadas;
  QStringList falhadas;  // reported one by one; the others went on
  bool cancelado = false;
};

// Deletes the named folders of the root one after the other, with progress; a folder
// that cannot be deleted is reported and the next one follows. Stops between folders
// when the person cancels.
ResultadoApagarPastas ApagarPastas(SistemaFicheiros& fs, Interacao& interacao, const QString& raiz,
                                   const QStringList& nomes);

// "15 bytes", "1,5 KB", "230,0 MB", ...
QString FormatarTamanho(qint64 bytes);

// The question asked before deleting: how many folders, files and bytes.
QString PerguntaApagar(const std::vector<PastaSemCliente>& pastas);

}  // namespace tabrivo
