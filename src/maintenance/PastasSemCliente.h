#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"

namespace tabrivo {

// The client folders of the document root whose name is the code of no client: folders
// left behind by a renumbering or a compaction, which may be deleted. A folder that a
// registered document path points into, and every client folder while a renumbering, a
// compaction or a merge of clients is unfinished, must stay: the codes and the folders
// do not match yet, and such a folder may hold the only copy of a client's documents.

struct PastaSemCliente {
  QString nome;          // the folder's name, a direct subfolder of the document root
  qint64 ficheiros = 0;  // files inside it, at any depth
  qint64 tamanho = 0;    // their total size in bytes
  QString motivo;        // why it must stay; empty when it may be deleted

  bool Protegida() const { return !motivo.isEmpty(); }
};

// Why a folder must stay, as shown to the person.
inline const QString kMotivoDocumentos = QStringLiteral("documentos registados apontam para esta pasta");
inline const QString kMotivoRenumeracao = QStringLiteral("há uma renumeração por terminar");
inline const QString kMotivoCompactacao = QStringLiteral("há uma compactação por terminar");
inline const QString kMotivoJuncao = QStringLiteral("há uma junção de clientes por terminar");
inline const QString kMotivoCliente = QStringLiteral("é a pasta de um cliente");

// True when a client has the code nome, compared as the database compares codes.
bool ExisteCliente(Ligacao& ligacao, const QString& nome);

// The unfinished runs that keep every client folder (kMotivoRenumeracao, ...): their work
// tables are still in the database. Empty when there is none.
QStringList PlanosPorTerminar(Ligacao& ligacao);

// The direct subfolders of raiz whose name is no client's code, by name, with their
// files and sizes, and for those that must stay the reason. Process and GERAL folders
// inside clients are never looked at. The names are compared with the client codes and
// with the document paths ("Pendentes\<folder>\...") as the database compares text, all
// at once. A missing root raises.
std::vector<PastaSemCliente> ListarPastasSemCliente(Ligacao& ligacao, const SistemaFicheiros& fs,
                                                    const QString& raiz);

// Files and bytes under the entry nome of raiz (links are not followed).
PastaSemCliente MedirPasta(const QString& raiz, const QString& nome);

// Deletes one folder of the root with everything inside, following no link: a link met is
// removed itself, what it points to is left alone. A failure is shown through interacao
// with its own description and false is returned; nothing is raised.
bool RemoverPasta(SistemaFicheiros& fs, Interacao& interacao, const QString& raiz, const QString& nome);

struct ResultadoApagarPastas {
  QStringList apagadas;
  QStringList falhadas;                                // reported one by one; the others went on
  std::vector<std::pair<QString, QString>> recusadas;  // (folder, why it must stay)
  bool cancelado = false;
};

// Deletes the named folders of the root one after the other, with progress. The listing
// they came from may be old: the rules are read again right before each folder goes
// (the document paths once per group of folders, a few seconds' work at most), and a
// folder that must stay, or now belongs to a client, is refused; the refusals are told
// in one message at the end. A folder that cannot be deleted is reported and the next
// one follows. Stops between folders when the person cancels.
ResultadoApagarPastas ApagarPastas(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                   const QString& raiz, const QStringList& nomes);

// The message that tells the refused folders and why they stay.
QString MensagemRecusadas(const std::vector<std::pair<QString, QString>>& recusadas);

// "15 bytes", "1,5 KB", "230,0 MB", ...
QString FormatarTamanho(qint64 bytes);

// The question asked before deleting: how many folders, files and bytes.
QString PerguntaApagar(const std::vector<PastaSemCliente>& pastas);

}  // namespace tabrivo
