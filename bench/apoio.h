#pragma once

// What the benchmarks share: the private server's connection settings and tabrivoctl run
// against an application folder.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"

namespace tabrivo::bench {

inline QString Var(const char* n, const char* omissao) {
  const QString v = qEnvironmentVariable(n);
  return v.isEmpty() ? QString::fromLatin1(omissao) : v;
}

// The benchmark server (scripts/bench), database bd, documents under central.
inline clsLigacaoBD Definicoes(const QString& bd, const QString& central) {
  clsLigacaoBD d;
  d.setServidor(Var("TABRIVO_MARIADB_HOST", "127.0.0.1"));
  d.setPorta(Var("TABRIVO_MARIADB_PORT", "33327"));
  d.setUtilizador(Var("TABRIVO_MARIADB_USER", "tabrivo"));
  d.setPassword(Var("TABRIVO_MARIADB_PASSWORD", "malto1986"));
  d.setBasedados(bd);
  d.setCaminhoCentral(central);
  return d;
}

// tabrivoctl with an application folder whose tabrivo.ini reaches the installation; each
// line of its error stream is handed over with the seconds since the start. A failure
// raises with the last line.
inline void Tabrivoctl(const QString& pastaAplicacao, const QStringList& argumentos,
                       const std::function<void(const QString&, double)>& linha = {}) {
  QProcess ctl;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TABRIVO_PASTA"), pastaAplicacao);
  env.insert(QStringLiteral("TABRIVO_ADMIN_PASSWORD"), QStringLiteral("pilum"));
  ctl.setProcessEnvironment(env);
  ctl.setReadChannel(QProcess::StandardError);
  QElapsedTimer t;
  t.start();
  ctl.start(QStringLiteral(TABRIVOCTL), argumentos);
  QString ultima;
  while (ctl.state() != QProcess::NotRunning || ctl.canReadLine()) {
    if (!ctl.canReadLine() && !ctl.waitForReadyRead(100)) continue;
    while (ctl.canReadLine()) {
      ultima = QString::fromUtf8(ctl.readLine()).trimmed();
      if (linha) linha(ultima, t.elapsed() / 1000.0);
    }
  }
  if (ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0)
    throw ErroTabrivo(argumentos.value(0) + QStringLiteral(" failed: ") + ultima);
}

}  // namespace tabrivo::bench
