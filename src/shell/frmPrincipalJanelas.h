#pragma once

namespace tabrivo {

class frmPrincipal;

// Gives the commands of the frame the windows that exist. A new tool window is added here.
void RegistarJanelasConsola(frmPrincipal& principal);

}  // namespace tabrivo
