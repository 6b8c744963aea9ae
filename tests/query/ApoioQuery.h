#pragma once

// What the query tests share: a receptor that keeps what a run hands over.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <chrono>
#include <vector>

#include "query/MotorQuery.h"
#include "shell/AmbienteShell.h"  // PrintTo of QString, Controlo
#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {

class ReceptorTeste : public ReceptorQuery {
 public:
  void Colunas(const QList<ColunaResultado>& c) override {
    colunas = c;
    resultado = ResultadoQuery(c);
  }
  void Lote(LotePartilhado lote) override {
    chegadas.push_back(std::chrono::steady_clock::now());
    resultado.Acrescentar(lote);
    lotes.push_back(std::move(lote));
  }

  // A row's values as text, "NULL" for a Null.
  QStringList Linha(qsizetype linha) const {
    const auto [lote, l] = resultado.Localizar(linha);
    QStringList r;
    for (int c = 0; c < lote->Colunas(); ++c)
      r << (lote->Nulo(l, c) ? QStringLiteral("NULL") : QString::fromUtf8(lote->Valor(l, c)));
    return r;
  }

  QList<ColunaResultado> colunas;
  std::vector<LotePartilhado> lotes;
  std::vector<std::chrono::steady_clock::time_point> chegadas;
  ResultadoQuery resultado;
};

// The rows of a statement run through the engine on ligacao.
inline ReceptorTeste Correr(Ligacao& ligacao, const QString& sql, ResultadoExecucao* r = nullptr) {
  ReceptorTeste receptor;
  const ResultadoExecucao e = ExecutarQuery(HandleMysql(ligacao), sql, receptor);
  if (r) *r = e;
  return receptor;
}

}  // namespace tabrivo::teste
