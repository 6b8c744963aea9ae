#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"

// Importing a folder tree kept outside the product: every folder directly inside the
// origin becomes a new client named after it, its subfolders become processes (or the
// client gets a single process, or none), and the documents are copied into the document
// tree under the new codes. Each client is one unit: its rows commit only once its folders
// and files are in place. Which origin folder became which client is recorded in a work
// table, so a run that stopped is run again without importing anyone twice.
namespace tabrivo::importar {

enum class FicheirosSoltos { AgarrarAoCliente, CriarProcessoNovo };
enum class Modo { Normal, Insolvencias, SemProcessos };

// The work table: one row per origin folder that a run took up.
inline const QString kTabelaTrabalho = QStringLiteral("tmp_importar_pastas");

// What the person chose. Texts as typed or picked; the empty text means "not chosen".
struct ParametrosImportarProcessos {
  QString origem;        // the folder whose subfolders become clients
  QString responsavel;   // lawyer of the new processes (configadvogados.Nome)
  QString departamento;  // department of the new processes (departamentos.Nome)
  QString gestor;        // manager of the new clients (configadvogados.Nome)
  QString iva;           // VAT rate, a number
  bool singular = false;  // tipocliente "S", otherwise "C"
  FicheirosSoltos ficheirosSoltos = FicheirosSoltos::AgarrarAoCliente;
  bool parteContraria = true;  // the second-level folder's name as the opposing party
  QString clienteInicial;      // lower bound of the first client number
  QString campoClientes;       // column of clientes that keeps the old folder path
  QString campoProcessos;      // column of processos that keeps it
  Modo modo = Modo::Normal;
  bool copiarDocumentos = true;
  QString raizDocumentos;  // the installation's document root (SistemaFicheiros::RaizDocumentos)
};

// What the window shows when it opens, and the command line's defaults.
struct Preparacao {
  ItensLista advogados;         // "<Escolher>" + lawyers; nothing chosen
  ItensLista departamentos;     // "<Escolher>" + departments; nothing chosen
  ItensLista iva;               // "<Escolher>" + rates; the office's rate chosen when listed
  ItensLista camposClientes;    // "<Não guardar>" + columns of clientes by name; the first chosen
  ItensLista camposProcessos;   // the same for processos
  QString clienteInicial;       // the highest client number + 1 (1 when none), with the client digits
  int digitosCliente = 0;
  int digitosProcesso = 0;
};
Preparacao Preparar(Ligacao& ligacao);

inline const QString kEscolher = QStringLiteral("<Escolher>");
inline const QString kNaoGuardar = QStringLiteral("<Não guardar>");

// The choices the window checks first, in its order and with its messages ("Indique a
// pasta de origem", "Pasta de Origem inexistente", "Responsável não indicado",
// "Departamento não indicado", "Gestor não indicado"). Raises ErroTabrivo.
void VerificarEscolhas(const ParametrosImportarProcessos& p);

struct ProcessoPlano {
  QString codigo;
  QString natureza;
  QString contraria;
  QString caminhoAntigo;  // kept in the chosen column of processos; empty: none
  QString pastaOrigem;    // the folder whose contents it receives (may be empty)
};

// One copy into the new client's folder: the files of origem (and, when tudo, its
// subfolders with everything in them) into the folder destino of the client folder.
struct CopiaPlano {
  QString origem;
  QString destino;  // "GERAL" or a process code
  bool tudo = true;
};

struct ClientePlano {
  QString pasta;  // the origin folder, as the file system gives its path
  QString nome;
  QString codigo;
  std::vector<ProcessoPlano> processos;
  QStringList pastas;  // folders made inside the client folder ("GERAL", process codes)
  std::vector<CopiaPlano> copias;
  qint64 ficheiros = 0;
  qint64 bytes = 0;
};

// What a run would do, read without changing anything.
struct PlanoImportacao {
  std::vector<ClientePlano> clientes;  // in the order they are imported
  std::vector<std::pair<QString, QString>> jaImportadas;  // origin folder -> its client, from an earlier run
  QStringList ignoradas;  // links and special files met in the origin, never followed nor copied
  qint64 processos = 0;
  qint64 ficheiros = 0;  // to copy (none without copying)
  qint64 bytes = 0;

  // The totals on a few lines.
  QString Resumo() const;
};

// The plan, after every check: the choices, the VAT rate and the start number as numbers,
// the columns, the names against their lists, the document root, process codes that fit
// their digits, and no document folder already there under a new code. Raises before
// anything changes.
PlanoImportacao Simular(Ligacao& ligacao, const ParametrosImportarProcessos& p);

struct ResultadoImportarProcessos {
  PlanoImportacao plano;
  int importados = 0;
  qint64 ficheiros = 0;  // copied
  qint64 bytes = 0;
  bool cancelado = false;  // stopped on request between clients; the same run again continues
};

// The run: the leftovers of a run killed in the middle of a client are removed, then the
// plan, then each client in order with the progress line "Cliente n de m: nome (código)".
// "Cancelar" is honoured between clients. A client that fails is rolled back whole, its
// folder removed, and the run stops with an error naming the origin folder and the reason;
// the clients before it stay. A run that ends forgets its work table.
ResultadoImportarProcessos Processar(Ligacao& ligacao, Interacao& interacao, const ParametrosImportarProcessos& p);

}  // namespace tabrivo::importar
