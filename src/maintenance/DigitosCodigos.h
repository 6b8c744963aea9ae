#pragma once

#include "foundation/modADO.h"

namespace tabrivo {

// How many digits the office's client codes and process sequences have.
struct DigitosCodigos {
  int cliente = 5;
  int processo = 4;
};

// The office's widths from configescritorio (DigitosCodCliente, DigitosCodProcesso) when
// they are set to a positive number; otherwise five and four.
DigitosCodigos LerDigitosCodigos(Ligacao& ligacao);

}  // namespace tabrivo
