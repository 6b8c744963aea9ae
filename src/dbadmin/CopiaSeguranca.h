#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/clsLigacaoBD.h"

namespace tabrivo {

class Interacao;

// A backup run: one dump file per chosen database, into one folder, on the server of the
// connection settings (their database is not used).
struct ParametrosCopia {
  clsLigacaoBD definicoes;
  QStringList basesDados;  // in the order they are dumped
  QString pastaDestino;
};

struct ResultadoCopia {
  int seleccionadas = 0;
  int copiadas = 0;
  int falhadas = 0;
  QString log;  // every line of the run, as the backup window shows it
  QStringList ficheiros;  // the dump files written, in order
};

// The outcome of one database, as soon as it is known: ok, the error text otherwise,
// and its line of the log.
using RelatorioCopiaFn =
    std::function<void(const QString& basedados, bool ok, const QString& erro, const QString& linhaLog)>;

// Raises "Tem de seleccionar pelo menos uma base de dados" when there is none to dump.
void VerificarSeleccaoCopia(const QStringList& basesDados);

// Dumps each database in turn with CopiarBaseDados; a failing dump is logged and counted
// and the run goes on. Progress tells which database is being dumped (n of m). When the
// person asks to stop, the dump under way is stopped (it leaves no file) and the run
// raises the counts so far.
ResultadoCopia EfectuarCopias(const ParametrosCopia& parametros, Interacao& interacao,
                              const RelatorioCopiaFn& relatorio = {});

// The closing message of a run.
QString MensagemFimCopia(const ResultadoCopia& resultado);

// The default destination of the backup window: key Caminho of section COPIAS (plain
// text); the empty text when absent.
QString PastaCopiasOmissao(const QString& ficheiroIni);

}  // namespace tabrivo
