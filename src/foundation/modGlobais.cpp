#include "foundation/modGlobais.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

#include "foundation/ErroTabrivo.h"
#include "foundation/Windows1252.h"

namespace tabrivo {

QString FicheiroIni;
QString FicheiroLog;

namespace {
EtiquetaLogFn g_etiquetaLog;
QMutex g_mutexLog;

// The logs tell what was done to whose records: readable by their owner only.
constexpr QFileDevice::Permissions kSoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr int kMaximoLogsPorSegundo = 1000;
}  // namespace

QString PastaAplicacao() {
  QString pasta = qEnvironmentVariable("TABRIVO_PASTA");
  if (pasta.isEmpty()) pasta = QCoreApplication::applicationDirPath();
  if (pasta.isEmpty()) pasta = QDir::currentPath();
  return QDir::cleanPath(pasta);
}

QString CaminhoFicheiroIni() { return QDir(PastaAplicacao()).filePath(QStringLiteral("tabrivo.ini")); }

QString LerFicheiro(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QTextStream in(&f);
  QString r;
  QString linha;
  while (in.readLineInto(&linha)) r += linha;
  return r;
}

void EscreverLog(const QString& mensagem) {
  QMutexLocker trinco(&g_mutexLog);
  QFile f(QDir(PastaAplicacao()).filePath(QStringLiteral("tabrivo.log")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append, kSoDono)) return;
  const QString linha = QLatin1Char('[') +
                        QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) +
                        QLatin1Char(']') + mensagem + QStringLiteral("\r\n");
  f.write(ParaWindows1252(linha));
}

void IniciarLogFicheiro(const QString& prefixo, EtiquetaLogFn etiqueta) {
  QMutexLocker trinco(&g_mutexLog);
  g_etiquetaLog = std::move(etiqueta);
  const QString base =
      QDir(PastaAplicacao())
          .filePath(prefixo + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
  // Each run its own file, created here and nowhere else: a run started in the same second
  // as another (in this program or another one) gets the next free "_2", "_3"... name.
  QFile f;
  for (int n = 1; n <= kMaximoLogsPorSegundo; ++n) {
    FicheiroLog = base + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".log");
    f.setFileName(FicheiroLog);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kSoDono)) break;
    if (!QFileInfo::exists(FicheiroLog) && !QFileInfo(FicheiroLog).isSymLink()) return;
  }
  if (!f.isOpen()) return;
  f.write(ParaWindows1252(FicheiroLog + QStringLiteral("\r\n")));
}

void EscreverLogFicheiro(const QString& mensagem) {
  EtiquetaLogFn etiqueta;
  {
    QMutexLocker trinco(&g_mutexLog);
    if (FicheiroLog.isEmpty()) return;
    QFile f(FicheiroLog);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
      throw ErroTabrivo(QStringLiteral("Não foi possível escrever no ficheiro ") + FicheiroLog + ": " +
                        f.errorString());
    if (f.write(ParaWindows1252(mensagem + QStringLiteral("\r\n"))) < 0)
      throw ErroTabrivo(QStringLiteral("Não foi possível escrever no ficheiro ") + FicheiroLog + ": " +
                        f.errorString());
    etiqueta = g_etiquetaLog;
  }
  if (etiqueta) etiqueta(mensagem);
}

void TerminarLogFicheiro() {
  QMutexLocker trinco(&g_mutexLog);
  FicheiroLog.clear();
  g_etiquetaLog = nullptr;
}

}  // namespace tabrivo
