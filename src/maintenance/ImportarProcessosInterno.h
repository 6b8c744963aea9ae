#pragma once

// Shared by the plan and the run of the folder import.

#include <QString>
#include <vector>

#include "maintenance/ImportarProcessos.h"

namespace tabrivo::importar {

// A row of the work table.
struct RegistoTrabalho {
  qint64 id = 0;
  QString pasta;
  QString codigo;
  bool feito = false;  // the client committed with its documents
};
std::vector<RegistoTrabalho> LerTrabalho(Ligacao& ligacao);

// The origin folder as it is recorded: absolute, cleaned, with the platform's separators.
QString CaminhoOrigem(const QString& origem);

// The checked choices in the form the statements take.
struct Escolhas {
  QString origem;        // CaminhoOrigem
  QString iva;           // the rate as a plain number
  QString campoClientes;   // quoted column, or empty
  QString campoProcessos;  // quoted column, or empty
};

// Every check, then the plan. trabalho: the work table's rows (a client folder recorded as
// done is not planned again; the folder of one recorded as started is its own leftover).
PlanoImportacao Planear(Ligacao& ligacao, const ParametrosImportarProcessos& p,
                        const std::vector<RegistoTrabalho>& trabalho, Escolhas& escolhas);

}  // namespace tabrivo::importar
