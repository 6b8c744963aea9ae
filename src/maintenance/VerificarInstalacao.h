#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"

// The installation's health check: what the bulk tools (renumbering, compaction, process
// merge, split, merge of clients, imports) guard against, found before and after a run.
// It reads the code tables through the catalogue, each table in one set-based pass, walks
// the document tree once, and changes nothing.
namespace tabrivo {

// What a finding is about. The order is the order of the report.
enum class TipoAchado {
  LinhaSemCliente,             // a row whose client code no client holds
  LinhaSemProcesso,            // a row whose process code no process holds
  ProcessoSemCliente,          // a process whose client does not exist
  CodigoDuplicado,             // two records with a code the database takes as the same
  ContaSemCliente,             // contasc.codigo ("C" + client code) that names no client
  NotaSemRegisto,              // popups.chave that names no client or process
  LinhaSemCabecalho,           // a line whose header row is gone
  DocumentoSemFicheiro,        // arqdoc.caminho under the document root with no file
  PastaSemCliente,             // a client folder that belongs to no client
  PastaProcessoNoutroCliente,  // a process folder inside another client's folder
  CodigoSemPasta,              // a code that cannot be a folder name
  CodigoLongo,                 // a code longer than a column a rename writes it into
  TrabalhoPorTerminar,         // the work tables of an unfinished run
  NumeracaoConfigurada,        // codes that do not follow the numbering in configescritorio
  FicheirosSemRegisto,         // files that no arqdoc row names (information only)
};

struct Achado {
  TipoAchado tipo;
  QString local;          // the table (or table.column) or the folder
  QString codigo;         // the code concerned; empty when it concerns a whole table
  qint64 quantidade = 0;  // rows or files
  QString detalhe;        // why a folder must stay, what continuing would do, ...
};

struct ParametrosVerificar {
  QString raizDocumentos;        // the installation's document root
  bool listarFicheiros = false;  // also list each file that no document names
};

struct ResultadoVerificar {
  std::vector<Achado> achados;      // in the order of the kinds, then by place and code
  QStringList ficheirosSemRegisto;  // with listarFicheiros: relative to the root, sorted
  bool cancelado = false;           // stopped on request: the findings are incomplete

  // The findings that are faults (every kind but the information-only one).
  qint64 Problemas() const;
};

// Every kind, in the report's order.
const std::vector<TipoAchado>& TiposAchado();
// A stable name for the machine-readable formats ("linha-sem-cliente", ...).
QString ChaveTipo(TipoAchado tipo);
// A short title and a short explanation of what the kind means and why it matters.
QString TituloTipo(TipoAchado tipo);
QString ExplicacaoTipo(TipoAchado tipo);
// True for a kind that is told but is no fault of the installation.
bool TipoInformativo(TipoAchado tipo);

// The whole check on the connection's database and the document root. Progress per step;
// "Cancelar" stops between steps (and during the walk of the tree). A missing document root
// raises. Nothing is changed: the only table made is a temporary one of the session.
ResultadoVerificar VerificarInstalacao(Ligacao& ligacao, Interacao& interacao, const ParametrosVerificar& p);

// The findings as text for a person, as tab-separated lines with a header, and as JSON.
QString AchadosTexto(const ResultadoVerificar& r);
QString AchadosTsv(const ResultadoVerificar& r);
QString AchadosJson(const ResultadoVerificar& r);

}  // namespace tabrivo
