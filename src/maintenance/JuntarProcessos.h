#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <utility>
#include <vector>

#include "foundation/Interacao.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modADO.h"

// Moving a block of processes, with their documents, from one client (origin) to another
// (destination) of the same database. Each process gets a code in the destination's
// numbering (client code + "." + four-digit sequence, its suffix kept), its rows follow it
// and its document folder moves into the destination client's folder.
namespace tabrivo::juntar {

// What the person chose. inicial, final and mascara as typed (they are trimmed here).
struct ParametrosJuntarProcessos {
  QString origem;          // client code
  QString destino;         // client code
  QString inicial;         // first process number ("0001"): codes from origem + "." + inicial
  QString final;           // last process number ("0023Z"): codes up to origem + "." + final
  QString mascara;         // LIKE pattern on the whole process code
  QString raizDocumentos;  // the installation's document root (SistemaFicheiros::RaizDocumentos)
};

// The extra condition of the selection: empty, or " and (...) " with its values bound in
// order. It follows "codcliente=?" in a where clause.
struct Condicao {
  QString sql;
  QVariantList valores;
};
Condicao GetMascara(const QString& cliente, const QString& inicial, const QString& final,
                    const QString& mascara);

// How many processes of a client the condition selects, and the first and last code.
struct Contadores {
  qint64 total = 0;
  QString minimo;
  QString maximo;
};
Contadores ContarProcessos(Ligacao& ligacao, const QString& cliente, const Condicao& condicao = {});
// "Processos:" + total + " ( " + minimo + " a " + maximo + " ) ", or "O Cliente não tem processos.".
QString TextoContadores(const Contadores& contadores);

// Clients for the two combos, in code order: code and name.
std::vector<std::pair<QString, QString>> ListarClientes(Ligacao& ligacao);

// The three refusals ("Tem de escolher o cliente origem.", "Tem de escolher o cliente
// destino.", "Os dois clientes não podem ser os mesmos.") and, for codes typed on the
// command line, a client that does not exist. Raises ErroTabrivo; returns the two codes
// as the database holds them.
std::pair<QString, QString> VerificarClientes(Ligacao& ligacao, const QString& origem,
                                              const QString& destino);

// A process code split into its base (client code, ".", the sequence digits) and its
// suffix (the rest, trimmed). A code that does not follow the layout is all base.
struct PartesCodigo {
  QString base;
  QString sufixo;
};
PartesCodigo SepararCodigo(const QString& cliente, const QString& codigo);

// The sequence number right after "cliente." in codigo (case ignored); -1 when the code has
// none there.
qint64 Sequencia(const QString& cliente, const QString& codigo);
// cliente + "." + the sequence, `digitos` digits at least (the office's width).
QString FormatarBase(const QString& cliente, qint64 sequencia, int digitos = 4);

// The next free base of a client: its client code, ".", and the sequence of the text
// maximum of its codes that have one (digits right after "cliente.") plus one, with the
// office's digits (LerDigitosCodigos). A sequence that any process code already uses (of
// this client or another) is skipped.
QString ProximoProcesso(Ligacao& ligacao, const QString& cliente);

// Moves one process: the activity-log line "Mover processo P --> N"; its folder
// (document root \ origem \ processo, found without regard to letter case) to document
// root \ destino \ novo, the client folder created when missing (a destination that
// exists is an error naming both paths); then its rows, in one transaction, and the
// document paths of its folder ("Pendentes\origem\processo" -> "Pendentes\destino\novo")
// when the folder is at its new place. Rows that fail leave the folder where it was.
void MoveProcesso(Ligacao& ligacao, SistemaFicheiros& fs, const QString& raizDocumentos,
                  const QString& origem, const QString& processo, const QString& destino,
                  const QString& novo);

// The rows of one process that moves from client origem to client destino under the code
// novo: every table of the catalogue that stores a process code (its client column too,
// where the table has one), the process's notes, and its entries of the origin client's
// account ("C" + origem becomes "C" + destino). tabelas: the installation's tables
// (TabelasExistentes); the others are skipped. Each statement runs on the connection as
// it is: the caller holds the transaction.
void MoverLinhasProcesso(Ligacao& ligacao, const QSet<QString>& tabelas, const QString& origem,
                         const QString& processo, const QString& destino, const QString& novo);

struct LinhaPlano {
  QString antigo;
  QString novo;
};

// What a run would do, read without changing anything.
struct PlanoJuntarProcessos {
  std::vector<LinhaPlano> processos;               // in the order they are moved
  std::vector<std::pair<QString, qint64>> linhas;  // table (or "arqdoc.caminho") -> rows that change
  QStringList pastas;                              // "origem -> destino" of the folders that move

  qint64 TotalLinhas() const;
  // The totals on a few lines, for the confirmation question.
  QString Resumo() const;
};

// The plan of a run. Raises, before anything changes, what the run would meet: a code that
// cannot be a folder name, two processes that would get the same code, a destination
// folder that already exists.
PlanoJuntarProcessos Simular(Ligacao& ligacao, SistemaFicheiros& fs, const ParametrosJuntarProcessos& p);

struct ResultadoJuntarProcessos {
  qint64 movidos = 0;
  bool cancelado = false;  // stopped on request; the same selection run again continues
  PlanoJuntarProcessos plano;
};

// The run: the plan, then each process in code order with the progress line "A mover o
// processo P para N (i de total)". A cancel is honoured once every process of the current
// base (the same process with its suffixes) has moved. What the plan refuses stops the
// run before anything changes; a later error stops it where it is, what moved stays moved.
ResultadoJuntarProcessos Processar(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                   const ParametrosJuntarProcessos& p);

}  // namespace tabrivo::juntar
