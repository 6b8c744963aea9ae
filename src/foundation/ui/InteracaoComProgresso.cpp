/*
 * Wraps another Interacao and passes every call on to it, while also collecting progress lines and
 * handing them in batches to entregar on the GUI thread, only while dono exists.
 */
#include "foundation/ui/InteracaoComProgresso.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>

namespace tabrivo::ui {

InteracaoComProgresso::InteracaoComProgresso(Interacao& base, QPointer<QObject> dono, Entregar entregar)
    : base_(base), pendentes_(std::make_shared<Pendentes>()) {
  pendentes_->dono = std::move(dono);
  pendentes_->entregar = std::move(entregar);
}

void InteracaoComProgresso::Mensagem(const QString& texto, const QString& titulo, Icone icone) {
  base_.Mensagem(texto, titulo, icone);
}

Resposta InteracaoComProgresso::Perguntar(const QString& texto, Botoes botoes, const QString& titulo) {
  return base_.Perguntar(texto, botoes, titulo);
}

void InteracaoComProgresso::Progresso(const QString& linha, qint64 feito, qint64 total) {
  bool entregar = false;
  {
    QMutexLocker trinco(&pendentes_->mutex);
    // Only the report that finds the list empty queues a delivery; lines that arrive before it
    // runs join the same batch and reach entregar in one call.
    entregar = pendentes_->linhas.isEmpty();
    pendentes_->linhas << linha;
  }
  // The widgets are touched on the GUI thread only, and only while they exist.
  if (entregar)
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pendentes = pendentes_] {
          QStringList linhas;
          {
            QMutexLocker trinco(&pendentes->mutex);
            linhas.swap(pendentes->linhas);
          }
          if (pendentes->dono && !linhas.isEmpty()) pendentes->entregar(linhas);
        },
        Qt::QueuedConnection);
  base_.Progresso(linha, feito, total);
}

bool InteracaoComProgresso::Cancelado() { return base_.Cancelado(); }

}  // namespace tabrivo::ui
