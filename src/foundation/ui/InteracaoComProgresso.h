#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/Interacao.h"

namespace tabrivo::ui {

// The worker's Interacao for a window that shows the run's progress lines itself (a list, a
// label): everything goes to the base Interacao, and the lines also reach `entregar` on the
// GUI thread, in batches: one hand-over at a time however fast the run writes them, and none
// once `dono` is gone.
class InteracaoComProgresso : public Interacao {
 public:
  using Entregar = std::function<void(const QStringList& linhas)>;
  InteracaoComProgresso(Interacao& base, QPointer<QObject> dono, Entregar entregar);

  void Mensagem(const QString& texto, const QString& titulo, Icone icone) override;
  Resposta Perguntar(const QString& texto, Botoes botoes, const QString& titulo) override;
  void Progresso(const QString& linha, qint64 feito, qint64 total) override;
  bool Cancelado() override;

 private:
  struct Pendentes {
    QMutex mutex;
    QStringList linhas;
    QPointer<QObject> dono;
    Entregar entregar;
  };
  Interacao& base_;
  std::shared_ptr<Pendentes> pendentes_;
};

}  // namespace tabrivo::ui
