#pragma once

#include "foundation/Interacao.h"

namespace tabrivo {

// The end of a counted step. Each item of a step is reported before it is done (n of m
// done, "n+1 de m" in the line); after the last one this reports the whole count done, so
// that a bar ends at its total. Nothing for an empty step.
inline void ProgressoTerminado(Interacao& interacao, const QString& linha, qint64 total) {
  if (total > 0) interacao.Progresso(linha, total, total);
}

}  // namespace tabrivo
