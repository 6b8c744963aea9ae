#pragma once

// The programs this test process started and that are still running, read from /proc.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QThread>

namespace tabrivo::teste {

// The argument list (program first) of every running child of this process.
inline QList<QStringList> ProcessosFilhos() {
  QList<QStringList> r;
  const QByteArray eu = QByteArray::number(QCoreApplication::applicationPid());
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numero = false;
    pid.toLongLong(&numero);
    if (!numero) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray texto = stat.readAll();
    const QList<QByteArray> campos = texto.mid(texto.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 2 || campos.at(1) != eu) continue;
    QFile linha(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!linha.open(QIODevice::ReadOnly)) continue;
    QByteArray argumentos = linha.readAll();
    if (argumentos.endsWith('\0')) argumentos.chop(1);
    if (argumentos.isEmpty()) continue;  // a zombie
    QStringList lista;
    for (const QByteArray& a : argumentos.split('\0')) lista << QString::fromLocal8Bit(a);
    r << lista;
  }
  return r;
}

// Waits (up to 30 s) for a child whose program's name is one of nomes; its arguments,
// or an empty list when none came.
inline QStringList EsperarFilho(const QStringList& nomes) {
  QElapsedTimer relogio;
  relogio.start();
  while (relogio.elapsed() < 30000) {
    for (const QStringList& p : ProcessosFilhos())
      if (nomes.contains(p.constFirst().section(QLatin1Char('/'), -1))) return p;
    QThread::msleep(5);
  }
  return {};
}

}  // namespace tabrivo::teste
