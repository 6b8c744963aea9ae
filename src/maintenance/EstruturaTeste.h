#pragma once

#include <QString>
#include <QStringList>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"

namespace tabrivo {

// A document tree shaped like the real one, built from the clients and processes of the
// database under a chosen folder and filled with small dummy files, so that the folder
// tools can be tried without touching real documents:
//   <pasta>/<client>/GERAL/<client>_GERAL_1..10.txt   (only when the client folder is new)
//   <pasta>/<client>/<process>/<process>_1..10.txt     (rewritten on every run)
struct ResultadoEstruturaTeste {
  bool terminado = false;  // ran to its end ("Procedimento terminado" was shown)
  bool cancelado = false;  // stopped between processes on request
  qint64 pastas = 0;       // folders created
  qint64 ficheiros = 0;    // dummy files written
};

// The whole run. "Caminho inválido." when pasta does not exist; progress per process,
// "Cancelar" honoured between processes. Nothing is written through a link: below pasta,
// a link where a folder or a file would be made raises naming it, as do the other errors
// (a folder that cannot be created, a code that cannot be a folder name, the database).
ResultadoEstruturaTeste CriarEstruturaTeste(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                            const QString& pasta);

// Creates or overwrites the file raiz/segmentos with its own full path as its one line,
// following no link below raiz (a link raises). False when it cannot be written.
bool CriaFicheiro(SistemaFicheiros& fs, const QString& raiz, const QStringList& segmentos);

}  // namespace tabrivo
