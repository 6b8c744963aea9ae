#pragma once

#include <QString>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "maintenance/PlanoRetomavel.h"

// Closing the gaps in the client numbering: every client, in code order, gets the
// consecutive code 00001, 00002, ... (the office's digits, five by default); its rows and
// processes follow it and, when
// asked, its document folders. Clients of the same name can first be merged into the first
// or the last of them. The plan lives in the work table tmp_compactar_clientes, so an
// interrupted run can be continued.
namespace tabrivo::compactar {

enum class JuntarDuplicados { Nao, Primeira, Ultima };

// What to do with the plan of an interrupted run: ask, continue it, or drop it and plan again.
using Anterior = AnteriorPlano;

struct ParametrosCompactar {
  JuntarDuplicados juntar = JuntarDuplicados::Nao;
  bool moverPastas = false;
  // Columns that receive the old codes; empty or "<Escolher>" keeps none.
  QString campoClientes;
  QString campoProcessos;
  Anterior anterior = Anterior::Perguntar;
  bool simular = false;
  QString raizDocumentos;  // SistemaFicheiros::RaizDocumentos of the installation
  // Where the backup is taken; without it no backup is made.
  const clsLigacaoBD* copia = nullptr;
  QString pastaCopia;  // empty: the application folder
  // The progress file; empty: tabrivo_compactacao.log in the application folder.
  QString ficheiroProgresso;
};

struct LinhaPlano {
  QString antigo;
  QString novo;
  bool juntar = false;  // merged into a client of the same name (the old one is deleted)
};

struct ResultadoCompactar {
  std::vector<LinhaPlano> plano;  // filled by a simulation
  qint64 clientes = 0;            // clients handled by this run
  // Without folder moves: client folders left under a code that another client receives.
  qint64 pastasComOutroDono = 0;
  bool cancelado = false;         // stopped on request; the plan table stays for a continuation
  bool desistiu = false;          // not started: a failed backup or the question about an earlier run
};

ResultadoCompactar CompactarClientes(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                     const ParametrosCompactar& parametros);

}  // namespace tabrivo::compactar
