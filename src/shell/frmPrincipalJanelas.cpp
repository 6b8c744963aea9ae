#include "shell/frmPrincipalJanelas.h"

#include "shell/frmLoginBD.h"
#include "shell/frmMudarPassword.h"
#include "shell/frmPrincipal.h"

namespace tabrivo {

void RegistarJanelasConsola(frmPrincipal& principal) {
  principal.RegistarJanela(QStringLiteral("MudarPassword"), CriarJanelaPadrao<frmMudarPassword>());
  principal.RegistarJanela(QStringLiteral("LigacaoBD"), CriarJanelaPadrao<frmLoginBD>());
}

}  // namespace tabrivo
