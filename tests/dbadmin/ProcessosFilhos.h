#pragma once

// The programs a process started and that are still running, read from /proc.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QThread>
#include <optional>

namespace tabrivo::teste {

struct ProcessoFilho {
  qint64 pid = 0;
  QStringList argumentos;  // program first
};

// Every running child of the process pai (zombies left out).
inline QList<ProcessoFilho> FilhosDe(qint64 pai) {
  QList<ProcessoFilho> r;
  const QByteArray pid_pai = QByteArray::number(pai);
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numero = false;
    const qint64 n = pid.toLongLong(&numero);
    if (!numero) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray texto = stat.readAll();
    const QList<QByteArray> campos = texto.mid(texto.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 2 || campos.at(1) != pid_pai) continue;
    QFile linha(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!linha.open(QIODevice::ReadOnly)) continue;
    QByteArray argumentos = linha.readAll();
    if (argumentos.endsWith('\0')) argumentos.chop(1);
    if (argumentos.isEmpty()) continue;  // a zombie
    QStringList lista;
    for (const QByteArray& a : argumentos.split('\0')) lista << QString::fromLocal8Bit(a);
    r << ProcessoFilho{n, lista};
  }
  return r;
}

// The argument list (program first) of every running child of this process.
inline QList<QStringList> ProcessosFilhos() {
  QList<QStringList> r;
  for (const ProcessoFilho& p : FilhosDe(QCoreApplication::applicationPid())) r << p.argumentos;
  return r;
}

// True while the process runs (a zombie has ended).
inline bool ProcessoVivo(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray texto = stat.readAll();
  return !texto.mid(texto.lastIndexOf(')') + 2).startsWith('Z');
}

// Waits (up to 30 s) for a child of pai whose program's name is one of nomes; nothing when
// none came.
inline std::optional<ProcessoFilho> EsperarFilhoDe(qint64 pai, const QStringList& nomes) {
  QElapsedTimer relogio;
  relogio.start();
  while (relogio.elapsed() < 30000) {
    for (const ProcessoFilho& p : FilhosDe(pai))
      if (nomes.contains(p.argumentos.constFirst().section(QLatin1Char('/'), -1))) return p;
    QThread::msleep(5);
  }
  return std::nullopt;
}

// The same for a child of this process: its arguments, or an empty list when none came.
inline QStringList EsperarFilho(const QStringList& nomes) {
  const std::optional<ProcessoFilho> p = EsperarFilhoDe(QCoreApplication::applicationPid(), nomes);
  return p ? p->argumentos : QStringList();
}

}  // namespace tabrivo::teste
