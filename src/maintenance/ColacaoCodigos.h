#pragma once

#include <QString>

#include "foundation/modADO.h"

// Work tables that map codes must compare like the code columns they map: another
// collation of the same character set cannot even be compared, and another character set
// stops the lookups from using the work table's index.
namespace tabrivo {

// Character set and collation of a text column (both empty for any other column).
struct Colacao {
  QString cs, co;
};

Colacao LerColacao(Ligacao& ligacao, const QString& tabela, const QString& campo);

// " character set X collate Y" for a work-table column made like tabela.campo (empty when
// the column is not text).
QString DefinicaoTexto(Ligacao& ligacao, const QString& tabela, const QString& campo);

// The definition of a work-table column that holds the values of a code column: the
// column's own text type (varchar(50) when it is not text) with its character set and
// collation.
QString TipoColunaCodigo(Ligacao& ligacao, const QString& tabela, const QString& campo);

// A value of a column with collation `coluna`, to be compared with a work-table code of
// collation `plano` (converted only where the two differ).
QString ComoPlano(const QString& expr, const Colacao& coluna, const Colacao& plano);

// A work-table code, as a value of the column.
inline QString ComoColuna(const QString& expr, const Colacao& coluna, const Colacao& plano) {
  return ComoPlano(expr, plano, coluna);
}

}  // namespace tabrivo
