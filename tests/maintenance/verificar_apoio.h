#pragma once

// The health check as the bulk tools' tests use it: its faults before a run, and after the
// run (whole, or killed and continued) nothing that was not there before.

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <string>

#include "foundation/modADO.h"
#include "maintenance/VerificarInstalacao.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {

// The faults the check finds, one line each: kind, place, code and count.
inline QStringList AchadosVerificacao(Ligacao& ligacao, const QString& raiz) {
  InteracaoTeste interacao;
  ParametrosVerificar p;
  p.raizDocumentos = raiz;
  const ResultadoVerificar r = VerificarInstalacao(ligacao, interacao, p);
  QStringList linhas;
  for (const Achado& a : r.achados)
    if (!TipoInformativo(a.tipo))
      linhas << QStringLiteral("%1|%2|%3|%4").arg(ChaveTipo(a.tipo), a.local, a.codigo).arg(a.quantidade);
  return linhas;
}

// Empty when `depois` holds no fault that `antes` did not; otherwise the new ones. A run
// that leaves old client folders behind by design (for "Pastas sem Cliente" to remove)
// names them in pastasDeixadas.
inline std::string AchadosNovos(const QStringList& antes, const QStringList& depois,
                                const QStringList& pastasDeixadas = {}) {
  const QSet<QString> vistos(antes.begin(), antes.end());
  const QSet<QString> deixadas(pastasDeixadas.begin(), pastasDeixadas.end());
  QStringList novos;
  for (const QString& l : depois) {
    if (vistos.contains(l)) continue;
    const QStringList c = l.split(QLatin1Char('|'));
    if (c[0] == ChaveTipo(TipoAchado::PastaSemCliente) && deixadas.contains(c[1])) continue;
    novos << l;
  }
  return novos.join(QLatin1Char('\n')).toStdString();
}

}  // namespace tabrivo::teste
