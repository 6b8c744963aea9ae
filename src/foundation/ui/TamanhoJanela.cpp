#include "foundation/ui/TamanhoJanela.h"

#include <QEvent>
#include <QLayout>
#include <QObject>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace tabrivo::ui {

namespace {

// Follows the window's resizes and moves the spare room into the layout's margins.
class AjusteFormulario : public QObject {
 public:
  AjusteFormulario(QWidget* janela, int larguraMaxima)
      : QObject(janela), janela_(janela), larguraMaxima_(larguraMaxima) {
    if (QLayout* l = janela->layout()) base_ = l->contentsMargins();
    janela->installEventFilter(this);
  }

  bool eventFilter(QObject* objecto, QEvent* evento) override {
    if (objecto == janela_ && (evento->type() == QEvent::Resize || evento->type() == QEvent::Show ||
                               evento->type() == QEvent::LayoutRequest))
      Ajustar();
    return false;
  }

 private:
  void Ajustar() {
    QLayout* l = janela_ ? janela_->layout() : nullptr;
    if (!l || aAjustar_) return;
    aAjustar_ = true;
    // The window's minimum is its content's, not the room the margins take now; without
    // it a window once stretched could not be made smaller again.
    {
      const QMargins agora = l->contentsMargins();
      const QSize extra(agora.left() + agora.right() - base_.left() - base_.right(),
                        agora.top() + agora.bottom() - base_.top() - base_.bottom());
      const QSize minimo = (l->minimumSize() - extra).expandedTo(QSize(0, 0));
      if (janela_->minimumSize() != minimo) janela_->setMinimumSize(minimo);
    }
    QMargins m = base_;
    const int largura = janela_->width();
    if (larguraMaxima_ > 0 && largura > larguraMaxima_ + base_.left() + base_.right()) {
      const int sobra = largura - larguraMaxima_ - base_.left() - base_.right();
      m.setLeft(base_.left() + sobra / 2);
      m.setRight(base_.right() + sobra - sobra / 2);
    }
    if (!(l->expandingDirections() & Qt::Vertical)) {
      // The content's own height, without the margins the layout has now.
      const QMargins agora = l->contentsMargins();
      l->setContentsMargins(m.left(), agora.top(), m.right(), agora.bottom());
      const int comMargens = l->hasHeightForWidth() ? l->heightForWidth(largura) : l->sizeHint().height();
      const int conteudo = comMargens - agora.top() - agora.bottom();
      const int sobra = janela_->height() - conteudo - base_.top() - base_.bottom();
      if (sobra > 0) m.setBottom(base_.bottom() + sobra);
    }
    if (m != l->contentsMargins()) l->setContentsMargins(m);
    aAjustar_ = false;
  }

  QPointer<QWidget> janela_;
  int larguraMaxima_;
  QMargins base_;
  bool aAjustar_ = false;
};

}  // namespace

void AjustarFormulario(QWidget* janela, int larguraMaxima) { new AjusteFormulario(janela, larguraMaxima); }

QSize TamanhoInicial(const QWidget& janela, const QSize& disponivel) {
  QSize tamanho = janela.sizeHint().expandedTo(janela.minimumSizeHint());
  if (janela.testAttribute(Qt::WA_Resized)) tamanho = tamanho.expandedTo(janela.size());
  if (QLayout* l = janela.layout(); l && l->hasHeightForWidth())
    tamanho.setHeight(qMax(tamanho.height(), l->totalHeightForWidth(tamanho.width())));
  // The title, the window's icon and its three buttons fit in the title bar.
  const int titulo = janela.fontMetrics().horizontalAdvance(janela.windowTitle()) +
                     4 * janela.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 24;
  tamanho.setWidth(qMax(tamanho.width(), titulo));
  if (disponivel.isValid() && !disponivel.isEmpty()) tamanho = tamanho.boundedTo(disponivel);
  return tamanho;
}

}  // namespace tabrivo::ui
