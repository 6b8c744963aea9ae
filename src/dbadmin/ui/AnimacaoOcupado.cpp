/*
 * A hidden frame with one 24-pixel label that, while its timer runs, cycles through four drawn
 * pictures every 250 ms to show work under way. IniciarTimer shows it and restarts from the first
 * picture. TerminarTimer stops the timer, blanks the label and hides the frame.
 */
#include "dbadmin/ui/AnimacaoOcupado.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace tabrivo {

namespace {

constexpr int kLado = 24;

// Picture n (0 to 3): a quarter arc turned n quarters.
QPixmap Quadro(int n) {
  QPixmap p(kLado, kLado);
  p.fill(Qt::transparent);
  QPainter pintor(&p);
  pintor.setRenderHint(QPainter::Antialiasing);
  pintor.setPen(QPen(QColor(0x30, 0x60, 0xa0), 3, Qt::SolidLine, Qt::RoundCap));
  const QRectF r(3, 3, kLado - 6, kLado - 6);
  // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock. For n=0
  // the blue arc covers 90° to 180°, and for n=1 it covers 0° to 90°, so it steps clockwise.
  pintor.drawArc(r, (90 - n * 90) * 16, 90 * 16);
  pintor.setPen(QPen(QColor(0xc0, 0xc8, 0xd8), 3));
  // The grey arc starts where the blue one starts, at its clockwise end, and sweeps 270°
  // clockwise, filling the other three quarters.
  pintor.drawArc(r, (-n * 90) * 16, -270 * 16);
  return p;
}

}  // namespace

AnimacaoOcupado::AnimacaoOcupado(QWidget* pai) : QFrame(pai) {
  setObjectName(QStringLiteral("Frame2"));
  picture1_ = new QLabel(this);
  picture1_->setObjectName(QStringLiteral("Picture1"));
  picture1_->setFixedSize(kLado, kLado);
  auto* disposicao = new QHBoxLayout(this);
  disposicao->setContentsMargins(0, 0, 0, 0);
  disposicao->addWidget(picture1_);
  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(250);
  connect(timer1_, &QTimer::timeout, this, &AnimacaoOcupado::Timer1_Timer);
  setVisible(false);
}

void AnimacaoOcupado::IniciarTimer() {
  show();
  quadro_ = 0;
  picture1_->clear();
  timer1_->start();
}

void AnimacaoOcupado::TerminarTimer() {
  timer1_->stop();
  picture1_->clear();
  hide();
}

bool AnimacaoOcupado::Activa() const { return timer1_->isActive(); }

void AnimacaoOcupado::Timer1_Timer() {
  // quadro_ runs 1, 2, 3, 4, 1… After IniciarTimer sets it to 0, the first tick draws Quadro(0),
  // so the label is blank for the first 250 ms.
  quadro_ = quadro_ % 4 + 1;
  picture1_->setPixmap(Quadro(quadro_ - 1));
}

}  // namespace tabrivo
