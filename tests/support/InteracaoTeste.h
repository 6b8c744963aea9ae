#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

#include "foundation/Interacao.h"

namespace tabrivo::teste {

// Scripted answers and recorded messages. Questions take the next scripted answer
// (Cancelar when none is left); cancelarAoFimDe stops the run after that many progress
// calls (-1: never).
class InteracaoTeste : public Interacao {
 public:
  struct Registo {
    QString texto;
    QString titulo;
    Icone icone;
  };

  void Mensagem(const QString& texto, const QString& titulo, Icone icone) override {
    mensagens.append({texto, titulo, icone});
  }
  Resposta Perguntar(const QString& texto, Botoes, const QString&) override {
    perguntas << texto;
    return respostas.isEmpty() ? Resposta::Cancelar : respostas.takeFirst();
  }
  void Progresso(const QString& linha, qint64, qint64) override {
    progresso << linha;
    if (cancelarAoFimDe >= 0 && progresso.size() >= cancelarAoFimDe) cancelado = true;
  }
  bool Cancelado() override { return cancelado.load(); }

  QStringList Textos() const {
    QStringList r;
    for (const Registo& m : mensagens) r << m.texto;
    return r;
  }

  QList<Registo> mensagens;
  QStringList perguntas;
  QList<Resposta> respostas;
  QStringList progresso;
  int cancelarAoFimDe = -1;
  std::atomic<bool> cancelado{false};
};

}  // namespace tabrivo::teste
