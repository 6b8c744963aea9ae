#include "foundation/modGlobais.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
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
// The run log stays open from line to line (a run writes hundreds of thousands); each
// line is still written to the file as it comes.
QFile g_ficheiroLog;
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

void EscreverLog(const QString& mensagem) { EscreverLog(QStringList{mensagem}); }

void EscreverLog(const QStringList& mensagens) {
  if (mensagens.isEmpty()) return;
  QMutexLocker trinco(&g_mutexLog);
  QFile f(QDir(PastaAplicacao()).filePath(QStringLiteral("tabrivo.log")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  const QString data = QLatin1Char('[') +
                       QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) +
                       QLatin1Char(']');
  QString texto;
  for (const QString& m : mensagens) texto += data + m + QStringLiteral("\r\n");
  f.write(ParaWindows1252(texto));
}

void IniciarLogFicheiro(const QString& prefixo, EtiquetaLogFn etiqueta) {
  QMutexLocker trinco(&g_mutexLog);
  g_ficheiroLog.close();
  g_etiquetaLog = std::move(etiqueta);
  FicheiroLog =
      QDir(PastaAplicacao())
          .filePath(prefixo + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
                    QStringLiteral(".log"));
  QFile f(FicheiroLog);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(ParaWindows1252(FicheiroLog + QStringLiteral("\r\n")));
}

void EscreverLogFicheiro(const QString& mensagem) {
  EtiquetaLogFn etiqueta;
  {
    QMutexLocker trinco(&g_mutexLog);
    if (FicheiroLog.isEmpty()) return;
    QFile& f = g_ficheiroLog;
    if (f.isOpen() && f.fileName() != FicheiroLog) f.close();
    if (!f.isOpen()) {
      f.setFileName(FicheiroLog);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw ErroTabrivo(QStringLiteral("Não foi possível escrever no ficheiro ") + FicheiroLog + ": " +
                          f.errorString());
    }
    if (f.write(ParaWindows1252(mensagem + QStringLiteral("\r\n"))) < 0)
      throw ErroTabrivo(QStringLiteral("Não foi possível escrever no ficheiro ") + FicheiroLog + ": " +
                        f.errorString());
    etiqueta = g_etiquetaLog;
  }
  if (etiqueta) etiqueta(mensagem);
}

void TerminarLogFicheiro() {
  QMutexLocker trinco(&g_mutexLog);
  g_ficheiroLog.close();
  FicheiroLog.clear();
  g_etiquetaLog = nullptr;
}

}  // namespace tabrivo
