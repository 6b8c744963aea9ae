// The maintenance console: administrator login, then the frame with its tool windows.
#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>

#include "dbadmin/FicheirosTemporarios.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/TraducoesQt.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modGlobais.h"
#include "foundation/modIni.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/InteracaoJanela.h"
#include "shell/frmLogin.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"

#ifndef TABRIVO_VERSAO
#define TABRIVO_VERSAO "0.1.0"
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tabrivo"));
  QApplication::setApplicationVersion(QStringLiteral(TABRIVO_VERSAO));
  tabrivo::PrepararFicheirosTemporarios();
  tabrivo::CarregarTraducoesQt();

  // Other arguments are left alone: the frame looks for the word "teste" in them.
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Consola de manutenção do Tabrivo"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.parse(QApplication::arguments());
  if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp();

  using namespace tabrivo;
  try {
    FicheiroIni = CaminhoFicheiroIni();
    // Settings that cannot be read stop the console here, before any built-in value is used.
    VerificarFicheiroIni(FicheiroIni);

    frmLogin login;
    login.exec();
    if (!login.LoginCorrecto) return 0;

    LigacaoBD().ReadFromINI();

    frmPrincipal principal(QApplication::arguments().mid(1));
    RegistarJanelasConsola(principal);
    principal.showMaximized();
    return app.exec();
  } catch (const ErroTabrivo& e) {
    qCritical().noquote() << e.Descricao();
    InteracaoJanela().Mensagem(ui::ExplicarErro(e));
    return 1;
  }
}
