/*
 * Loads Qt's Portuguese translation files from Qt's translations folder and installs each one
 * found on the running application.
 */
#include "foundation/TraducoesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tabrivo {

bool CarregarTraducoesQt() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The translator installed last is asked first: European Portuguese before Brazilian.
  bool alguma = false;
  for (const char* nome : {"qtbase_pt_BR", "qtbase_pt_PT", "qt_pt_PT"}) {
    // Parented to the application, so an installed translator lives as long as it does; one that
    // fails to load is deleted at once.
    auto* tradutor = new QTranslator(app);
    if (tradutor->load(QString::fromLatin1(nome), pasta)) {
      QCoreApplication::installTranslator(tradutor);
      alguma = true;
    } else {
      delete tradutor;
    }
  }
  return alguma;
}

}  // namespace tabrivo
