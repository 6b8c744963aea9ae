#pragma once

#include <QString>

#include "foundation/Interacao.h"
#include "query/LoteLinhas.h"

class QIODevice;

namespace tabrivo {

// The message of every refused or failed export.
QString ErroGravacaoFicheiro();

// Writes the result in the XML layout of a persisted ADO recordset: the schema of its
// columns, then one z:row per row, a Null value left out of its row. Progress and "stop"
// through interacao (when given) every few thousand rows; a stop raises. False when the
// device failed.
bool EscreverXmlRecordset(const ResultadoQuery& resultado, QIODevice& destino,
                          Interacao* interacao = nullptr);

// Writes the result to a file readable by its owner only. Without substituir the file
// must be new; with it (the person agreed to replace the file) an existing file is
// replaced whole, and only once the export is complete. A result without columns (a
// command's), a file that exists without substituir, a folder and a file that cannot be
// written are refused with ErroGravacaoFicheiro(); nothing half-written is left behind.
void GravarXmlRecordset(const ResultadoQuery& resultado, const QString& caminho,
                        Interacao* interacao = nullptr, bool substituir = false);

}  // namespace tabrivo
