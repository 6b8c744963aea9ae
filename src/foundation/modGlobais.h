#pragma once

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
// application folder. Errors are ignored.
void EscreverLog(const QString& mensagem);
// The same for many lines at once, all with the time of the call.
void EscreverLog(const QStringList& mensagens);

// --- Run log: one file per long run, named by a prefix and the start time. ---

// Receives every run-log line as it is written (a window shows it in a label).
using EtiquetaLogFn = std::function<void(const QString&)>;

// Path of the current run log; empty when none is open.
extern QString FicheiroLog;

// Starts a run log: application folder + prefixo + "yyyyMMddhhmmss" + ".log", created or
// emptied, its own path as the first line. Errors are ignored.
void IniciarLogFicheiro(const QString& prefixo, EtiquetaLogFn etiqueta = {});
// Appends one line (when a run log is open) and passes it to the label. File errors raise.
void EscreverLogFicheiro(const QString& mensagem);
// Closes the run log; later lines are dropped until the next IniciarLogFicheiro.
void TerminarLogFicheiro();

}  // namespace tabrivo
