#include "dbadmin/FicheirosTemporarios.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>  // std::call_once

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tabrivo {

namespace {

// The registry is a fixed table the signal handler can read without locks or memory
// allocation: an entry's path is written while its state is Livre/AEscrever and the
// handler only reads entries whose state is Registado.
enum Estado : int { Livre = 0, AEscrever = 1, Registado = 2 };
constexpr int kEntradas = 64;
constexpr int kComprimento = 4096;

struct Entrada {
  std::atomic<int> estado{Livre};
  char caminho[kComprimento];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free state");

Entrada g_entradas[kEntradas];

#ifdef Q_OS_UNIX

const int kSinais[] = {SIGTERM, SIGHUP, SIGINT};

// Async-signal-safe: unlink, raise, and lock-free atomics only.
extern "C" void AoTerminar(int sinal) {
  const int erro = errno;
  for (Entrada& e : g_entradas)
    if (e.estado.load(std::memory_order_acquire) == Registado) ::unlink(e.caminho);
  errno = erro;
  // SA_RESETHAND put the default action back: the signal ends the program once this
  // handler returns, as if the handler had never been there.
  ::raise(sinal);
}

void InstalarTratamento() {
  for (const int sinal : kSinais) {
    struct sigaction actual {};
    if (::sigaction(sinal, nullptr, &actual) != 0) continue;
    // Ignored (nohup) or handled by someone else: left as it is.
    if ((actual.sa_flags & SA_SIGINFO) != 0 || actual.sa_handler != SIG_DFL) continue;
    struct sigaction nova {};
    nova.sa_handler = AoTerminar;
    sigemptyset(&nova.sa_mask);
    for (const int outro : kSinais) sigaddset(&nova.sa_mask, outro);
    nova.sa_flags = SA_RESETHAND;
    ::sigaction(sinal, &nova, nullptr);
  }
}

bool ProcessoVivo(long long pid) {
  if (pid <= 0 || pid != static_cast<pid_t>(pid)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

#else

void InstalarTratamento() {}
bool ProcessoVivo(long long) { return true; }  // nothing is removed where this cannot be told

#endif

const QString kPrefixoOpcoes = QStringLiteral("tabrivo-cliente-");

void InstalarUmaVez() {
  static std::once_flag instalado;
  std::call_once(instalado, InstalarTratamento);
}

}  // namespace

void PrepararFicheirosTemporarios() {
  InstalarUmaVez();
  LimparOpcoesAbandonadas();
}

QString ModeloFicheiroOpcoes() {
  return QDir(QDir::tempPath())
      .filePath(kPrefixoOpcoes + QString::number(QCoreApplication::applicationPid()) +
                QStringLiteral("-XXXXXX.cnf"));
}

int LimparOpcoesAbandonadas(const QString& pasta) {
  static const QRegularExpression nome(QStringLiteral("^tabrivo-cliente-(\\d+)-[A-Za-z0-9]+\\.cnf$"));
  const QDir dir(pasta.isEmpty() ? QDir::tempPath() : pasta);
  int removidos = 0;
  for (const QString& f :
       dir.entryList({kPrefixoOpcoes + QStringLiteral("*.cnf")}, QDir::Files | QDir::Hidden | QDir::System)) {
    const QRegularExpressionMatch m = nome.match(f);
    if (!m.hasMatch() || ProcessoVivo(m.captured(1).toLongLong())) continue;
    const QString caminho = dir.filePath(f);
#ifdef Q_OS_UNIX
    // Only this user's own plain files; a link is never followed.
    struct stat estado {};
    if (::lstat(QFile::encodeName(caminho).constData(), &estado) != 0 || !S_ISREG(estado.st_mode) ||
        estado.st_uid != ::geteuid())
      continue;
#endif
    if (QFile::remove(caminho)) ++removidos;
  }
  return removidos;
}

FicheiroProtegido::FicheiroProtegido(const QString& caminho) : caminho_(caminho) {
  const QByteArray nativo = QFile::encodeName(caminho);
  if (nativo.size() >= kComprimento) return;  // too long to register: removed by this object only
  InstalarUmaVez();
  for (int i = 0; i < kEntradas; ++i) {
    int livre = Livre;
    if (!g_entradas[i].estado.compare_exchange_strong(livre, AEscrever)) continue;
    std::memcpy(g_entradas[i].caminho, nativo.constData(), static_cast<size_t>(nativo.size()) + 1);
    g_entradas[i].estado.store(Registado, std::memory_order_release);
    entrada_ = i;
    return;
  }
}

FicheiroProtegido::~FicheiroProtegido() {
  if (caminho_.isEmpty()) return;
  QFile::remove(caminho_);
  Largar();
}

void FicheiroProtegido::Largar() {
  if (entrada_ >= 0) g_entradas[entrada_].estado.store(Livre, std::memory_order_release);
  entrada_ = -1;
  caminho_.clear();
}

}  // namespace tabrivo
