#pragma once

#include <QList>
#include <QString>
#include <chrono>

#include "foundation/modADO.h"
#include "query/LoteLinhas.h"

typedef struct st_mysql MYSQL;

namespace tabrivo {

// A statement that returns rows (the grid) or a command (the affected count).
enum class TipoQuery { Registos, Comando };

// Line breaks are taken out, the text is upper-cased and stripped of the spaces at both
// ends (spaces only), and it returns rows when it then begins with SELECT, SHOW, EXPLAIN
// or DESCRIBE. A leading tab, parenthesis or comment makes it a command.
TipoQuery ClassificarQuery(const QString& sql);

// What a run hands over as it goes, on the thread that runs it.
class ReceptorQuery {
 public:
  virtual ~ReceptorQuery() = default;
  // The columns of the result, before any of its rows.
  virtual void Colunas(const QList<ColunaResultado>& colunas) = 0;
  // The next block of rows, in the server's order.
  virtual void Lote(LotePartilhado lote) = 0;
};

// How the rows are cut into blocks: the first block as soon as it has primeiroLote rows,
// then a block when it reaches bytesLote bytes or linhasLote rows, and, whatever its size,
// when intervalo has passed since the last one (so that slow rows still show).
struct DivisaoLotes {
  qsizetype primeiroLote = 1024;
  qsizetype linhasLote = 65536;
  qsizetype bytesLote = 1 << 20;
  std::chrono::milliseconds intervalo{100};
};

struct ResultadoExecucao {
  TipoQuery tipo = TipoQuery::Comando;
  bool comColunas = false;  // a result with columns was handed over
  qint64 linhas = 0;        // its rows
  qint64 afectados = 0;     // the count of the first statement of the text (rows of a result)
};

// Sends sql as typed on the connection mysql (which only the calling thread uses) and
// streams the rows of the first result that has columns to receptor. A text of several
// statements is read to its end, so the connection stays usable; the counts are those of
// its first statement. An error of any statement, also one that stops the rows midway
// (KILL QUERY), raises ErroTabrivo with the server's text and number.
ResultadoExecucao ExecutarQuery(MYSQL* mysql, const QString& sql, ReceptorQuery& receptor,
                                const DivisaoLotes& divisao = {});

// The client library's handle behind a connection, for the thread that opened it.
MYSQL* HandleMysql(const Ligacao& ligacao);

// The server's id of the connection (what KILL takes).
qulonglong IdLigacao(MYSQL* mysql);

// Stops the statement that connection idLigacao is running, from a connection of its own
// opened with definicoes on basedados. Raises the driver's error.
void PararQuery(const clsLigacaoBD& definicoes, const QString& basedados, qulonglong idLigacao);

// The tables of the connection's database, each with its columns, for the table tree.
struct CampoTabela {
  QString nome;  // "Field" of show columns
  QString tipo;  // "Type"
};
struct TabelaQuery {
  QString nome;
  QList<CampoTabela> campos;
};
QList<TabelaQuery> ListarTabelas(Ligacao& ligacao);

}  // namespace tabrivo
