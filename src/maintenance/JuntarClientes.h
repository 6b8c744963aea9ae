#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/modGlobais.h"
#include "maintenance/PlanoRetomavel.h"

// Merging the clients of chosen managers from another database of the same server (a
// restored backup of another office) into the configured database: every merged client and
// process gets a new code in the target's numbering, their rows are staged and converted in
// work tables of the target, their document folders are copied, and the live tables are
// written in one transaction. The code mapping (tmpclijc, tmpprojc) stays in the target, so
// an interrupted merge is continued and a completed one is recognised.
namespace tabrivo::juntarclientes {

struct ParametrosJuntarClientes {
  clsLigacaoBD definicoes;   // the target's settings (server, database, account)
  QString bdOrigem;          // the origin database, on the same server
  QStringList gestores;      // the chosen managers, whole names
  QString pastaDocumentos;   // the origin installation's document root (only read)
  QString pastaTemporaria;   // the intermediate folder for the copied documents
  QString raizDocumentos;    // the target's document root (SistemaFicheiros::RaizDocumentos)
  qint64 primeiroCliente = -1;  // the first new client number; < 0: the target's highest + 1
  QString campoClientes;     // column of clientes that keeps the old code; empty: none
  QString campoProcessos;    // column of processos that keeps the old code; empty: none
  bool simular = false;      // a preview: asks nothing, changes nothing
  AnteriorPlano anterior = AnteriorPlano::Perguntar;
  EtiquetaLogFn etiquetaLog;  // receives each line of the run log (the window's progress label)
};

// A preview's (and a run's) figures.
struct ContagemTabela {
  QString tabela;
  qint64 linhas = 0;  // rows published into the live table
};

struct PastaCopiada {
  QString origem, destino;
};

struct ResultadoJuntarClientes {
  qint64 clientes = 0;   // rows of the code mapping
  qint64 processos = 0;
  std::vector<ContagemTabela> tabelas;
  std::vector<PastaCopiada> pastas;
  // Processes of a chosen manager whose client is not merged: they stay behind.
  QStringList processosSemCliente;
  QString ficheiroLog;  // the run log "JUNCAO_<date and time>.log"
  bool terminado = false;
  bool jaTerminada = false;  // the merge had completed before: nothing changed
  bool cancelado = false;    // stopped on request; continued by the next run
  bool desistiu = false;     // a check failed or the person declined: nothing changed
  // A preview that found an interrupted merge in the target: what a run that continues it
  // does (its mapping, the rows it still publishes, the folders it still copies), said in
  // this line; empty when the preview is of a new merge.
  QString juncaoEncontrada;
};

// Runs the merge (or its preview) into the target connection.
ResultadoJuntarClientes JuntarClientes(Ligacao& destino, SistemaFicheiros& fs, Interacao& interacao,
                                       const ParametrosJuntarClientes& parametros);

// The managers of the origin database, as the window lists them (name only).
QStringList ListarGestoresOrigem(Ligacao& origem);

// The texts of the run.
inline const QString kPrimeiroNaoNumerico =
    QStringLiteral("O primeiro cliente tem de ter um valor numérico.");
inline const QString kSemResponsaveis = QStringLiteral("Tem de seleccionar responsáveis.");
inline const QString kContinuar = QStringLiteral(
    "Já existe uma tabela de junção. Pretende continuar a junção?\r\n"
    "Se anular vai ser apagada a tabela temporária e será iniciada nova junção.");
inline const QString kSemPastaDocumentos = QStringLiteral("Indique a pasta de documentos. ");
inline const QString kSemPastaTemporaria = QStringLiteral("Indique a pasta temporaria. ");
inline const QString kTerminado = QStringLiteral("Processamento terminado");
// %1 the origin database, %2 clients, %3 processes of the interrupted merge's mapping.
inline const QString kJuncaoEncontrada = QStringLiteral(
    "Existe uma junção interrompida da base de dados \"%1\" (%2 clientes, %3 processos): uma execução que continue "
    "prossegue com essa junção, não com uma nova.");

}  // namespace tabrivo::juntarclientes
