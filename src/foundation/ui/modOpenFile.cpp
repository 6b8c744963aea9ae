/*
 * Wraps Qt's file and folder dialogs so callers get native-separator paths, or an empty text when
 * the person cancels. DialogoFicheiro serves both open and save; DialogoGuardarXML is
 * DialogoFicheiro preset for XML saving.
 */
#include "foundation/ui/modOpenFile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace tabrivo {

QString DialogoFicheiro(const QString& pastaInicial, const QString& filtro, int indiceFiltro,
                        const QString& extensaoOmissao, const QString& nomeFicheiro, const QString& titulo,
                        QWidget* janela, bool abrir) {
  // With no window given, the active window owns the dialog. An empty start folder means the
  // process's current folder.
  QFileDialog dialogo(janela ? janela : QApplication::activeWindow(), titulo,
                      pastaInicial.isEmpty() ? QDir::currentPath() : pastaInicial, filtro);
  dialogo.setAcceptMode(abrir ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialogo.setFileMode(abrir ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!extensaoOmissao.isEmpty()) dialogo.setDefaultSuffix(extensaoOmissao);
  if (!nomeFicheiro.isEmpty()) dialogo.selectFile(nomeFicheiro);
  const QStringList filtros = filtro.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  if (indiceFiltro >= 1 && indiceFiltro <= filtros.size())
    dialogo.selectNameFilter(filtros.at(indiceFiltro - 1));
  // Cancelling returns QString(), a null text.
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return QString();
  return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}

QString EscolherPasta(QWidget* janela) {
  const QString pasta = QFileDialog::getExistingDirectory(janela, QStringLiteral("Choose folder"), QString(),
                                                          QFileDialog::ShowDirsOnly);
  if (pasta.isEmpty()) return QString();
  // cleanPath removes doubled and trailing separators before they become native ones.
  return QDir::toNativeSeparators(QDir::cleanPath(pasta));
}

QString DialogoGuardarXML(QWidget* janela) {
  const QString r = DialogoFicheiro(QString(), QStringLiteral("XML (*.xml)"), 1, QString(), QString(),
                                    QStringLiteral("Save As"), janela, false);
  return r.isNull() ? QString() : r;
}

}  // namespace tabrivo
