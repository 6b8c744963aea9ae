#pragma once

#include <QPointer>
#include <QWidget>

#include "foundation/Interacao.h"

namespace tabrivo {

// Interaction through message boxes owned by a window. Used on the GUI thread only; a
// worker reaches the person through the runner of ExecutorComProgresso.
class InteracaoJanela : public Interacao {
 public:
  explicit InteracaoJanela(QWidget* janela = nullptr) : janela_(janela) {}

  void Mensagem(const QString& texto, const QString& titulo = QString(),
                Icone icone = Icone::Nenhum) override;
  Resposta Perguntar(const QString& texto, Botoes botoes = Botoes::SimNao,
                     const QString& titulo = QString()) override;
  void Progresso(const QString& linha, qint64 feito = -1, qint64 total = -1) override;
  bool Cancelado() override { return false; }

 private:
  QPointer<QWidget> janela_;
};

}  // namespace tabrivo
