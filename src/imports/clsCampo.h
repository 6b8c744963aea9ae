#pragma once

#include <QString>
#include <QVariant>

namespace tabrivo {

// One column value of a row to write: its name, its value (Null allowed) and the type code
// that says how the value is written.
//   1 integer, 2 decimal number, 3 and 4 text, 5 date, 6 date and time, 7 boolean,
//   8 time of day; any other code is written as nothing.
class clsCampo {
 public:
  QString campo;
  QVariant valor;
  qint32 tipo = 0;

  void SetValor(const QString& nomeCampo, const QVariant& novoValor, qint32 codigoTipo);

  // The value as an SQL literal of the statement text (logs and tests): null, an unquoted
  // number, a quoted text with "\" doubled and then "'" doubled, a quoted date, 1 or 0.
  QString toSQL() const;

  // The same value as it is bound to a placeholder: the server reads it as the literal
  // above, whatever its regional settings or backslash mode.
  QVariant ValorLigado() const;
};

}  // namespace tabrivo
