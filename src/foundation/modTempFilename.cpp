/*
 * Builds temporary-folder paths with a trailing separator and creates uniquely named temporary
 * files, raising ErroTabrivo when creation fails.
 */
#include "foundation/modTempFilename.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

QString ComBarraFinal(const QString& caminho) {
  if (caminho.isEmpty()) return QDir::separator();
  if (caminho.endsWith(QLatin1Char('/')) || caminho.endsWith(QLatin1Char('\\'))) return caminho;
  return caminho + QDir::separator();
}

QString PastaTemporaria() { return ComBarraFinal(QDir::toNativeSeparators(QDir::tempPath())); }

QString NomeFicheiroTemporario() {
  QString prefixo = QFileInfo(QCoreApplication::applicationFilePath()).baseName().left(3);
  if (prefixo.isEmpty()) prefixo = QStringLiteral("tab");
  // With an executable named "tabrivo" the pattern is "tabXXXXXX.tmp"; QTemporaryFile replaces the
  // XXXXXX with random characters.
  QTemporaryFile f(QDir(QDir::tempPath()).filePath(prefixo + QStringLiteral("XXXXXX.tmp")));
  // Auto-removal is off, so the file outlives f and the returned name stays usable.
  f.setAutoRemove(false);
  if (!f.open())
    throw ErroTabrivo(QStringLiteral("Não foi possível criar um ficheiro temporário: ") + f.errorString());
  return f.fileName();
}

}  // namespace tabrivo
