// tabrivoctl: the maintenance console's tools on the command line, without a display.
#include <QCoreApplication>

#include "cli/Aplicacao.h"
#include "dbadmin/FicheirosTemporarios.h"
#include "foundation/TraducoesQt.h"

#ifndef TABRIVO_VERSAO
#define TABRIVO_VERSAO "0.1.0"
#endif

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tabrivoctl"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TABRIVO_VERSAO));
  tabrivo::PrepararFicheirosTemporarios();
  tabrivo::CarregarTraducoesQt();
  return tabrivo::cli::CorrerTabrivoctl(QCoreApplication::arguments());
}
