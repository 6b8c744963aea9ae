#pragma once

#include <QByteArray>
#include <QString>

namespace tabrivo {

// The settings file, the logs and the scrambling speak the Windows-1252 code page.
// A character outside it becomes "?".
int CodigoWindows1252(QChar c);
QChar CaracterWindows1252(int codigo);
QByteArray ParaWindows1252(const QString& texto);
QString DeWindows1252(const QByteArray& bytes);

// The characters of texto that the code page cannot hold, each once, in their order
// (empty when it holds them all).
QString ForaDeWindows1252(const QString& texto);

}  // namespace tabrivo
