/*
 * Reads lines from standard input, switching echo off for hidden input, and handles Ctrl+C. Two
 * signal-safe flags link the pieces. LeituraDoTerminal marks the time LerLinha waits on
 * std::getline, and AoInterromper uses that mark to end the program at once during a prompt.
 * Elsewhere it only sets g_interrupcaoPedida, which InterrupcaoPedida reports. On POSIX,
 * EcoDesligado saves the terminal mode in a global, so the signal handler can restore the echo
 * before the program dies.
 */
#include "cli/Terminal.h"

#include <QFile>
#include <csignal>
#include <iostream>
#include <string>

#include "cli/Saida.h"
#include "foundation/ErroTabrivo.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace tabrivo::cli {

namespace {

// Set by the first Ctrl+C outside a prompt and never cleared, so any later Ctrl+C terminates.
volatile std::sig_atomic_t g_interrupcaoPedida = 0;
volatile std::sig_atomic_t g_aLerDoTerminal = 0;

#ifdef Q_OS_WIN

class EcoDesligado {
 public:
  EcoDesligado() : consola_(GetStdHandle(STD_INPUT_HANDLE)) {
    activo_ = GetConsoleMode(consola_, &modo_) && SetConsoleMode(consola_, modo_ & ~ENABLE_ECHO_INPUT);
  }
  ~EcoDesligado() {
    if (activo_) SetConsoleMode(consola_, modo_);
  }

 private:
  HANDLE consola_;
  DWORD modo_ = 0;
  bool activo_ = false;
};

void RestaurarEco() {}

#else

termios g_modoOriginal;
volatile std::sig_atomic_t g_ecoDesligado = 0;

// Async-signal-safe: only tcsetattr.
void RestaurarEco() {
  if (g_ecoDesligado) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_modoOriginal);
    g_ecoDesligado = 0;
  }
}

class EcoDesligado {
 public:
  EcoDesligado() {
    // When stdin is not a terminal this fails and nothing changes; g_ecoDesligado stays 0, so
    // RestaurarEco does nothing.
    if (tcgetattr(STDIN_FILENO, &g_modoOriginal) != 0) return;
    termios semEco = g_modoOriginal;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH drops input typed before the echo went off, so it cannot be read as part of the
    // hidden line.
    g_ecoDesligado = tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco) == 0;
  }
  ~EcoDesligado() { RestaurarEco(); }
};

#endif

void EscreverNoSinal(const char* texto) {
#ifdef Q_OS_WIN
  _write(2, texto, static_cast<unsigned>(std::char_traits<char>::length(texto)));
#else
  [[maybe_unused]] const auto n = write(STDERR_FILENO, texto, std::char_traits<char>::length(texto));
#endif
}

extern "C" void AoInterromper(int sinal) {
  RestaurarEco();
  // Restoring the default handler and raising the signal again makes the process die of SIGINT
  // itself, rather than returning into the blocked read.
  if (g_aLerDoTerminal || g_interrupcaoPedida) {
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
    return;
  }
  g_interrupcaoPedida = 1;
  EscreverNoSinal("\nA parar no próximo ponto seguro (Ctrl+C outra vez para terminar já).\n");
#ifdef Q_OS_WIN
  std::signal(sinal, AoInterromper);  // the C runtime resets the handler on delivery
#endif
}

class LeituraDoTerminal {
 public:
  LeituraDoTerminal() { g_aLerDoTerminal = 1; }
  ~LeituraDoTerminal() { g_aLerDoTerminal = 0; }
};

}  // namespace

bool EntradaETerminal() {
#ifdef Q_OS_WIN
  return _isatty(_fileno(stdin)) != 0;
#else
  return isatty(STDIN_FILENO) != 0;
#endif
}

std::optional<QString> LerLinha(const QString& pergunta, bool oculta) {
  const bool terminal = EntradaETerminal();
  if (!pergunta.isEmpty()) Erros() << pergunta << Qt::flush;
  std::string linha;
  bool lida = false;
  {
    LeituraDoTerminal marca;
    std::optional<EcoDesligado> eco;
    // The echo is touched only for a terminal; piped input is read as it comes.
    if (oculta && terminal) eco.emplace();
    lida = static_cast<bool>(std::getline(std::cin, linha));
  }
  // The Enter typed with the echo off was not shown.
  if (oculta && terminal) Erros() << Qt::endl;
  if (!lida) return std::nullopt;
  // Drops the carriage return of a CRLF line end, which std::getline leaves in place.
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  return QString::fromLocal8Bit(linha.data(), static_cast<qsizetype>(linha.size()));
}

QString LerPrimeiraLinha(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly))
    throw ErroTabrivo(QStringLiteral("Não foi possível ler o ficheiro %1: %2").arg(caminho, f.errorString()));
  // Only the first line is read. A file without a line end yields its whole content, and an empty
  // file yields the empty text.
  QByteArray linha = f.readLine();
  if (linha.endsWith('\n')) linha.chop(1);
  if (linha.endsWith('\r')) linha.chop(1);
  return QString::fromUtf8(linha);
}

void InstalarInterrupcao() { std::signal(SIGINT, AoInterromper); }

bool InterrupcaoPedida() { return g_interrupcaoPedida != 0; }

}  // namespace tabrivo::cli
