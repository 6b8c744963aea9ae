#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

namespace tabrivo {

// Full path of the settings file, set once at start-up (PastaAplicacao() + "tabrivo.ini").
extern QString FicheiroIni;

// The application folder: the executable's folder, or the folder named by the
// environment variable TABRIVO_PASTA. Without a trailing separator.
QString PastaAplicacao();

// PastaAplicacao() joined with "tabrivo.ini".
QString CaminhoFicheiroIni();

// The whole text file with its lines joined with nothing between them (read as UTF-8);
// the empty text when it cannot be read.
QString LerFicheiro(const QString& caminho);

// Appends "[dd-mm-yyyy hh:mm:ss]" + mensagem to the activity log "tabrivo.log" of the
// application folder (created readable by its owner only). Errors are ignored.
void EscreverLog(const QString& mensagem);
// The same for many lines at once, all with the time of the call.
void EscreverLog(const QStringList& mensagens);

// --- Run log: one file per long run, named by a prefix and the start time. ---

// Receives every run-log line as it is written (a window shows it in a label).
using EtiquetaLogFn = std::function<void(const QString&)>;

// The run log of one run, handed to the engines that write it (none: their lines are
// dropped). Lines may come from the run's worker thread.
class LogExecucao {
 public:
  LogExecucao() = default;
  ~LogExecucao();
  LogExecucao(const LogExecucao&) = delete;
  LogExecucao& operator=(const LogExecucao&) = delete;

  // Starts the log: application folder + prefixo + "yyyyMMddhhmmss" + ".log", or, when a
  // run of the same second holds that name, the first free one with "_2", "_3"... before
  // ".log". Created new, readable by its owner only, its own path as the first line. A file
  // that cannot be created leaves the log closed.
  void Iniciar(const QString& prefixo, EtiquetaLogFn etiqueta = {});
  // Appends one line (when open) and passes it to the label. File errors raise.
  void Escrever(const QString& mensagem);
  // Closes the log; later lines are dropped.
  void Terminar();
  // Path of the log; empty when none is open.
  QString Ficheiro() const;

 private:
  mutable QMutex mutex_;
  QFile ficheiro_;
  EtiquetaLogFn etiqueta_;
};

// Writes a line to the run log when there is one.
inline void EscreverLogExecucao(LogExecucao* log, const QString& mensagem) {
  if (log != nullptr) log->Escrever(mensagem);
}

}  // namespace tabrivo
