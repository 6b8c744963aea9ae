#include "foundation/modGlobais.h"

#include <algorithm>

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

namespace {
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

void EscreverLog(const QString& mensagem) { EscreverLog(QStringList{mensagem}); }

void EscreverLog(const QStringList& mensagens) {
  if (mensagens.isEmpty()) return;
  QMutexLocker trinco(&g_mutexLog);
  QFile f(QDir(PastaAplicacao()).filePath(QStringLiteral("tabrivo.log")));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append, kSoDono)) return;
  const QByteArray data = ParaWindows1252(
      QLatin1Char('[') + QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")) +
      QLatin1Char(']'));
  // Converted line by line straight into the bytes written, with no copy of the text.
  qsizetype tamanho = 0;
  for (const QString& m : mensagens) tamanho += data.size() + m.size() + 2;
  QByteArray bytes(tamanho, Qt::Uninitialized);
  char* d = bytes.data();
  for (const QString& m : mensagens) {
    d = std::copy(data.cbegin(), data.cend(), d);
    for (const QChar c : m) *d++ = static_cast<char>(CodigoWindows1252(c));
    *d++ = '\r';
    *d++ = '\n';
  }
  f.write(bytes);
}

LogExecucao::~LogExecucao() { Terminar(); }

void LogExecucao::Iniciar(const QString& prefixo, EtiquetaLogFn etiqueta) {
  QMutexLocker trinco(&mutex_);
  ficheiro_.close();
  etiqueta_ = std::move(etiqueta);
  const QString base =
      QDir(PastaAplicacao())
          .filePath(prefixo + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
  // Each run its own file, created here and nowhere else: a run started in the same second
  // as another (in this program or another one) gets the next free "_2", "_3"... name.
  for (int n = 1; n <= kMaximoLogsPorSegundo; ++n) {
    const QString nome = base + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".log");
    ficheiro_.setFileName(nome);
    if (ficheiro_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, kSoDono)) break;
    if (!QFileInfo::exists(nome) && !QFileInfo(nome).isSymLink()) return;
  }
  if (!ficheiro_.isOpen()) return;
  ficheiro_.write(ParaWindows1252(ficheiro_.fileName() + QStringLiteral("\r\n")));
}

void LogExecucao::Escrever(const QString& mensagem) {
  EtiquetaLogFn etiqueta;
  {
    QMutexLocker trinco(&mutex_);
    if (!ficheiro_.isOpen()) return;
    // Each line reaches the file at once: a run that stops leaves its lines up to there.
    if (ficheiro_.write(ParaWindows1252(mensagem + QStringLiteral("\r\n"))) < 0)
      throw ErroTabrivo(QStringLiteral("Não foi possível escrever no ficheiro ") + ficheiro_.fileName() + ": " +
                        ficheiro_.errorString());
    etiqueta = etiqueta_;
  }
  if (etiqueta) etiqueta(mensagem);
}

void LogExecucao::Terminar() {
  QMutexLocker trinco(&mutex_);
  ficheiro_.close();
  ficheiro_.setFileName(QString());
  etiqueta_ = nullptr;
}

QString LogExecucao::Ficheiro() const {
  QMutexLocker trinco(&mutex_);
  return ficheiro_.isOpen() ? ficheiro_.fileName() : QString();
}

}  // namespace tabrivo
