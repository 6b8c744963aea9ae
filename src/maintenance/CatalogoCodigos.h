#pragma once

#include <QSet>
#include <QString>
#include <vector>

// The one catalogue of the product tables that store a client or process code. Every tool
// that renames, moves, copies or cuts an office's records reads it: a row left on a code
// that the tool hands to another record would belong to that record.
namespace tabrivo {

// What a column of a code table holds.
enum class TipoCodigo {
  Cliente,   // a client code
  Processo,  // a process code
  Caminho,   // arqdoc.caminho: "Pendentes\<client>\<process>\..." (the codes as folder names)
  Nota,      // popups.chave: the code of the record that popups.tabela names
  Conta      // contasc.codigo: "C" followed by a client code
};

// The lists of tables that the tools were first written with. A tool carries every table
// of the catalogue; the lists keep the order in which each tool has always changed them.
enum ListaCodigos : unsigned {
  kListaNenhuma = 0,
  kListaRenomearCliente = 1u << 0,   // the renaming engine's client-keyed tables
  kListaRenomearProcesso = 1u << 1,  // the renaming engine's process-keyed tables
  kListaJuntarProcessos = 1u << 2,   // the tables a moved process took along
  kListaCompactarCliente = 1u << 3,  // the client-keyed tables the compaction moved
};

struct ColunaCodigo {
  const char* campo;
  TipoCodigo tipo;
  // Place in the renaming engine's client list and process list (0: not in it; a column
  // added since is rewritten all the same, see CamposCodigoCliente).
  int ordemCliente;
  int ordemProcesso;
};

struct TabelaCodigos {
  const char* tabela;
  std::vector<ColunaCodigo> colunas;
  unsigned listas;  // ListaCodigos
  // Place in the process merge's list (0: not in it), and in the compaction's client list.
  int ordemJuntar;
  int ordemCompactar;

  bool Tem(TipoCodigo tipo) const;
  const ColunaCodigo* Coluna(TipoCodigo tipo) const;
  QString Nome() const { return QString::fromLatin1(tabela); }
};

// Lines that hang on a header row by its identifier, not by a code: they go wherever
// their header goes.
struct TabelaLinhas {
  const char* tabela;          // planoslinhas
  const char* campo;           // PlanoID
  const char* cabecalho;       // planos
  const char* campoCabecalho;  // id
};

// Every code table, clientes and processos first.
const std::vector<TabelaCodigos>& CatalogoCodigos();
// The entry of one table (compared without regard to case); nullptr when it stores no code.
const TabelaCodigos* TabelaDoCatalogo(const QString& tabela);
// The line tables and their headers.
const std::vector<TabelaLinhas>& TabelasDeLinhas();

// One column to rewrite.
struct CampoCodigo {
  const char* tabela;
  const char* campo;
  TipoCodigo tipo;
};

// The columns that a change of a client code rewrites, in the order they change: the
// renaming engine's client list (clientes first, processos.codcliente last), with the
// tables added since placed before processos.
std::vector<CampoCodigo> CamposCodigoCliente();
// The columns that a change of a process code rewrites (processos.codprocesso last).
std::vector<CampoCodigo> CamposCodigoProcesso();

// The tables a process moved to another client takes along, in the order they change:
// the process merge's list first, then the other tables that store a process code. The
// client code of a row changes where the table holds one.
std::vector<const TabelaCodigos*> TabelasProcessoMovido();

// The tables of one of the first lists, in that list's order (the process merge's list or
// the compaction's client list; the renaming lists are CamposCodigoCliente/Processo).
std::vector<const TabelaCodigos*> TabelasDaLista(ListaCodigos lista);

class Ligacao;

// The tables of the connection's database, in lower case (an installation may lack some
// tables of the catalogue: a tool skips them).
QSet<QString> TabelasExistentes(Ligacao& ligacao);

// The longest client (tipo Cliente) or process (tipo Processo) code that every column of
// the installation which stores one can hold, in characters (the notes' key included, and
// the account's "C" for a client); 0 when no such column is of a limited text type.
int ComprimentoMaximoCodigo(Ligacao& ligacao, TipoCodigo tipo);
// Refuses, naming it, a new code longer than `maximo` characters (0: no limit): a value too
// long for its column would be an error half-way, or, on a lax server, be cut.
void VerificarComprimentoCodigo(const QString& codigo, int maximo);

// Removes from every table of the catalogue the rows of the clients listed in the table
// `clientes` (column codcliente) and of the processes listed in `processos` (column
// codprocesso), with their notes, accounts and the lines of their headers. For building
// test and benchmark installations.
void ApagarClientes(Ligacao& ligacao, const QString& clientes, const QString& processos);

}  // namespace tabrivo
