#pragma once

#include <QString>

#include "foundation/SistemaFicheiros.h"
#include "foundation/modGlobais.h"

namespace tabrivo {

// Carrying document folders after a code change. The tree: document root \ client code
// \ (process code | GERAL). Each routine works from a source root to a destination root:
// an empty destination root means raizOmissao (this installation's document root); an
// empty source root takes the destination root, and the caller's variable sees it. The
// destination root must exist (a routine raises otherwise): only folders below it are
// created.
// A leading lower-case "z" (a record in transit during a merge) is dropped from the old
// codes before the source path is built. Codes are single path segments. mover: move
// the folder; otherwise copy it, merging into an existing destination.

void MudarPastaGeral(SistemaFicheiros& fs, const QString& processoAntigo, const QString& processoNovo,
                     const QString& cliente, const QString& clienteNovo, QString& raizOrigem,
                     const QString& raizDestino, bool mover, const QString& raizOmissao,
                     LogExecucao* log = nullptr);

void MudarPastaProcesso(SistemaFicheiros& fs, const QString& processoAntigo, const QString& processoNovo,
                        const QString& cliente, const QString& clienteNovo, QString& raizOrigem,
                        const QString& raizDestino, bool mover, const QString& raizOmissao,
                        LogExecucao* log = nullptr);

void MudarPastaCliente(SistemaFicheiros& fs, const QString& clienteAntigo, const QString& clienteNovo,
                       QString& raizOrigem, const QString& raizDestino, bool mover,
                       const QString& raizOmissao, LogExecucao* log = nullptr);

// Raises when the document root raiz is not an existing folder: a mistyped or missing
// root must stop a run, not begin a new tree.
void VerificarRaizDocumentos(const SistemaFicheiros& fs, const QString& raiz);

// True when caminho names an existing folder (or file); False for an empty path and on
// any error.
bool ExisteDirectoria(const QString& caminho);

// The code without one leading lower-case "z".
QString SemZ(const QString& codigo);

}  // namespace tabrivo
