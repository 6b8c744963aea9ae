#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"
#include "maintenance/PlanoRetomavel.h"

namespace tabrivo {

// Conversion of an installation from the old numbering (clients C/S + year + sequence,
// processes year + sequence) to the new one (0001, 0001.001, ...), database and document
// folders together. Planned in the work tables tmpcli and tmppro; resumable.
struct ParametrosMudarNumeracao {
  QString digitosCliente;   // as typed: digits of the new client code
  QString digitosProcesso;  // as typed: digits of the process sequence
  QString campoClientes;    // column of clientes that keeps the old code; empty = none
  QString campoProcessos;   // column of processos that keeps the old code; empty = none
  // What to do when an earlier conversion was interrupted: ask, continue it, or drop it
  // and plan anew.
  using Anterior = AnteriorPlano;
  Anterior anterior = Anterior::Perguntar;
  bool simular = false;    // only report the plan
  QString raizDocumentos;  // the installation's document root
  LogExecucao* log = nullptr;  // the run log; none: its lines are dropped
};

struct LinhaPlanoNumeracao {
  QString antigo;
  QString novo;
  QString clienteAntigo;  // processes: the client's old and new codes
  QString clienteNovo;
};

struct PlanoNumeracao {
  bool continuacao = false;                        // read from the tables of an interrupted run
  std::vector<LinhaPlanoNumeracao> clientes;       // still to convert
  std::vector<LinhaPlanoNumeracao> processos;      // still to convert
  std::vector<std::pair<QString, qint64>> linhas;  // "tabela.campo" -> rows that change
  QStringList pastas;                              // "origem -> destino" of the folders that change
};

struct ResultadoMudarNumeracao {
  bool terminado = false;  // the conversion ran to its end
  bool cancelado = false;  // stopped at a safe point on request; it can be continued
  bool planeado = false;   // the plan was made or read: no message or answer stopped the run before it
  // How an interrupted conversion found at the start was treated: Continuar (Yes),
  // Recomecar (No); Perguntar when there was none. A window that simulates first hands
  // it to the run that follows, so the question is asked once.
  ParametrosMudarNumeracao::Anterior anterior = ParametrosMudarNumeracao::Anterior::Perguntar;
  PlanoNumeracao plano;  // the plan (complete with --simular; the remaining rows otherwise)
  // Codes that no folder can have: converted in the database, their folder steps skipped.
  QStringList pastasIgnoradas;
};

// The whole run. Messages (validation, "Processamento terminado") and the question about
// an interrupted conversion go through interacao; progress too, with "Cancelar" honoured
// after the current code. Errors raise. The run log (if open) gets the same lines as a
// conversion code by code.
ResultadoMudarNumeracao MudarNumeracao(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                       const ParametrosMudarNumeracao& parametros);

// A digit count as typed: a whole number from 0 to 30.
bool LerDigitosNumeracao(const QString& texto, int& digitos);
// The message for digit counts that LerDigitosNumeracao refuses; empty when both are good.
QString ErroDigitosNumeracao(const QString& digitosCliente, const QString& digitosProcesso);

// "4" gives 0001 for 1; a wider number keeps its digits; 0 digits gives 1, 2, ...
QString FormatarContador(qint64 contador, int digitos);

}  // namespace tabrivo
