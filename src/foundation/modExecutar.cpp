/*
 * Starts external programs through QProcess, with the child's output and input forwarded to this
 * process's own channels. ExecutarEsperar then waits without limit, while ExecutarComando polls
 * until the program ends or a time limit runs out. Both share Iniciar, which raises when the
 * program does not start. Two small helpers test for a file and cut text at a NUL.
 */
#include "foundation/modExecutar.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

namespace {

void Iniciar(QProcess& processo, const QString& programa, const QStringList& argumentos) {
  processo.setProcessChannelMode(QProcess::ForwardedChannels);
  processo.setInputChannelMode(QProcess::ForwardedInputChannel);
  processo.start(programa, argumentos);
  // A timeout of -1 waits as long as it takes for the start to succeed or fail.
  if (!processo.waitForStarted(-1))
    throw ErroTabrivo(
        QStringLiteral("Não foi possível executar \"%1\": %2").arg(programa, processo.errorString()));
}

}  // namespace

void ExecutarEsperar(const QString& programa, const QStringList& argumentos) {
  QProcess processo;
  Iniciar(processo, programa, argumentos);
  processo.waitForFinished(-1);
}

bool ExecutarComando(const QString& programa, const QStringList& argumentos, int segundosLimite) {
  QProcess processo;
  Iniciar(processo, programa, argumentos);
  QElapsedTimer relogio;  // monotonic: a limit also runs out across midnight
  relogio.start();
  for (;;) {
    // Polls in 100 ms steps so the limit is checked between waits; the state test also ends the
    // loop when the process has already stopped.
    if (processo.waitForFinished(100)) return false;
    if (processo.state() == QProcess::NotRunning) return false;
    if (segundosLimite >= 1 && relogio.elapsed() > static_cast<qint64>(segundosLimite) * 1000) {
      processo.kill();
      // Gives the killed process up to 5 seconds to be reaped before returning.
      processo.waitForFinished(5000);
      return true;
    }
  }
}

bool ExisteFicheiro(const QString& caminho) {
  if (caminho.isEmpty()) return false;
  const QFileInfo fi(caminho);
  return fi.exists() && !fi.isDir();
}

QString CortarNulo(const QString& texto) {
  const qsizetype nulo = texto.indexOf(QChar(0));
  return nulo < 0 ? texto : texto.left(nulo);
}

}  // namespace tabrivo
