#pragma once

#include <QString>

namespace tabrivo {

// caminho with one separator appended when it does not end with one; the separator
// alone when caminho is empty. Both "/" and "\" count as an ending separator.
QString ComBarraFinal(const QString& caminho);

// The user's temporary folder, with a trailing separator.
QString PastaTemporaria();

// A new, empty, uniquely named file in the temporary folder (prefix: the executable's
// name, extension ".tmp"), readable by its owner only. Not deleted afterwards: the
// caller removes it.
QString NomeFicheiroTemporario();

}  // namespace tabrivo
