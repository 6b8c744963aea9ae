/*
 * Connects each tool command of the frame's menu to its window class. Each connection is a factory
 * from CriarJanelaPadrao and, for most commands, an initializer that calls the window's Init every
 * time the command is chosen. The function must run after frmPrincipal is constructed, because
 * RegistarJanela looks up the actions its constructor created. Any command left out stays disabled
 * in the menu.
 */
#include "shell/frmPrincipalJanelas.h"

#include "dbadmin/frmCriarUtilizador.h"
#include "dbadmin/frmEfectuarCopia.h"
#include "dbadmin/frmReporCopia.h"
#include "imports/frmImportacaoPrimavera.h"
#include "maintenance/frmCompactarClientes.h"
#include "maintenance/frmEstruturaTeste.h"
#include "maintenance/frmImpProcessos.h"
#include "maintenance/frmJuntarClientes.h"
#include "maintenance/frmJuntarProcessos.h"
#include "maintenance/frmMudarNumeracao.h"
#include "maintenance/frmPastasSemCliente.h"
#include "maintenance/frmVerificarInstalacao.h"
#include "maintenance/frmSepararBDs.h"
#include "query/frmQuery.h"
#include "shell/frmLoginBD.h"
#include "shell/frmMudarPassword.h"
#include "shell/frmPrincipal.h"

namespace tabrivo {

// Each name must equal a tool name from the frame's table exactly, case included. A misspelt name
// makes RegistarJanela throw ErroTabrivo and stops the registrations that follow it.
void RegistarJanelasConsola(frmPrincipal& principal) {
  principal.RegistarJanela(QStringLiteral("MudarPassword"), CriarJanelaPadrao<frmMudarPassword>());
  principal.RegistarJanela(QStringLiteral("LigacaoBD"), CriarJanelaPadrao<frmLoginBD>());
  // Both query commands build the same class and differ only in the flag passed to Init. Because
  // both are NovaNaoModal, every choice creates and initializes a new window.
  principal.RegistarJanela(QStringLiteral("QueryBD"), CriarJanelaPadrao<frmQuery>(),
                           [](QWidget& janela) { static_cast<frmQuery&>(janela).Init(false); });
  principal.RegistarJanela(QStringLiteral("QueryBD_Mysql"), CriarJanelaPadrao<frmQuery>(),
                           [](QWidget& janela) { static_cast<frmQuery&>(janela).Init(true); });
  principal.RegistarJanela(QStringLiteral("CriarUtilizador"), CriarJanelaPadrao<frmCriarUtilizador>());
  principal.RegistarJanela(QStringLiteral("ReporCopia"), CriarJanelaPadrao<frmReporCopia>());
  // The static_cast relies on the factory just above creating exactly this class. If the window
  // class of one line is changed, its cast must change with it.
  principal.RegistarJanela(QStringLiteral("EfectuarCopia"), CriarJanelaPadrao<frmEfectuarCopia>(),
                           [](QWidget& janela) { static_cast<frmEfectuarCopia&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("JuntaProcessos"), CriarJanelaPadrao<frmJuntarProcessos>(),
                           [](QWidget& janela) { static_cast<frmJuntarProcessos&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("CompactarClientes"), CriarJanelaPadrao<frmCompactarClientes>(),
                           [](QWidget& janela) { static_cast<frmCompactarClientes&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("Separar"), CriarJanelaPadrao<frmSepararBDs>(),
                           [](QWidget& janela) { static_cast<frmSepararBDs&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("JuntarClientes"), CriarJanelaPadrao<frmJuntarClientes>(),
                           [](QWidget& janela) { static_cast<frmJuntarClientes&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("MudarNumeracao"), CriarJanelaPadrao<frmMudarNumeracao>(),
                           [](QWidget& janela) { static_cast<frmMudarNumeracao&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("PastasSemCliente"), CriarJanelaPadrao<frmPastasSemCliente>(),
                           [](QWidget& janela) { static_cast<frmPastasSemCliente&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("VerificarInstalacao"), CriarJanelaPadrao<frmVerificarInstalacao>(),
                           [](QWidget& janela) { static_cast<frmVerificarInstalacao&>(janela).Init(); });
  // The tool name is upper case here because it is written that way in the frame's table, and
  // lookup is by exact name.
  principal.RegistarJanela(QStringLiteral("IMPORTARPROCESSOS"), CriarJanelaPadrao<frmImpProcessos>(),
                           [](QWidget& janela) { static_cast<frmImpProcessos&>(janela).Init(); });
  // This command is registered even when the frame hides it for lack of the "teste" argument.
  // Hiding only affects the menu entry.
  principal.RegistarJanela(QStringLiteral("Teste"), CriarJanelaPadrao<frmEstruturaTeste>(),
                           [](QWidget& janela) { static_cast<frmEstruturaTeste&>(janela).Init(); });
  principal.RegistarJanela(QStringLiteral("ImportacaoPrimavera"), CriarJanelaPadrao<frmImportacaoPrimavera>(),
                           [](QWidget& janela) { static_cast<frmImportacaoPrimavera&>(janela).Init(); });
}

}  // namespace tabrivo
