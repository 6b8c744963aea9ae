#pragma once

#include <QString>
#include <QStringList>

namespace tabrivo {

// External programs run with a program and an argument list, never through a shell:
// a name with blanks, quotes or shell characters reaches the program as it stands.

// Starts the program and waits for it to end, however long. The exit code is not read;
// a program that cannot be started raises ErroTabrivo.
void ExecutarEsperar(const QString& programa, const QStringList& argumentos = {});

// Starts the program and waits for it to end. Returns True when waiting failed or the
// time limit (segundosLimite >= 1, on a monotonic clock) ran out, in which case the
// program is stopped; False when the program ended. A limit of 0 waits without end.
// A program that cannot be started raises ErroTabrivo.
bool ExecutarComando(const QString& programa, const QStringList& argumentos = {}, int segundosLimite = 0);

// True when caminho is not empty and names an existing entry that is not a folder.
bool ExisteFicheiro(const QString& caminho);

// The text before the first NUL character (all of it when there is none).
QString CortarNulo(const QString& texto);

}  // namespace tabrivo
