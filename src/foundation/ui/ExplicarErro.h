#pragma once

#include <QString>

#include "foundation/ErroTabrivo.h"

// What a person reads when the database server (or a mariadb client) refuses something: a
// Portuguese sentence that says what failed and what to check, with the server's own text
// kept below it for the administrator. Errors of the program itself are already written
// for the person and stay as they are.
namespace tabrivo::ui {

// The sentence for a server error, found by its number (the driver's native code, or the
// "ERROR nnnn" a mariadb client prints) or, failing that, by the wording of the text; empty
// when the error is not one the console knows.
QString FraseErroServidor(long numero, const QString& texto);

// The sentence, a blank line and the original text; the text unchanged when there is no
// sentence for it.
QString ExplicarErro(long numero, const QString& texto);
inline QString ExplicarErro(const ErroTabrivo& e) { return ExplicarErro(e.Numero(), e.Descricao()); }

}  // namespace tabrivo::ui
