#pragma once

#include <QFrame>

class QLabel;
class QTimer;

namespace tabrivo {

// The busy animation of the backup and restore windows: a frame (Frame2) holding one spot
// (Picture1) where four pictures take turns, one every 250 milliseconds (Timer1). Hidden
// while idle.
class AnimacaoOcupado : public QFrame {
  Q_OBJECT

 public:
  explicit AnimacaoOcupado(QWidget* pai = nullptr);

  void IniciarTimer();
  void TerminarTimer();
  bool Activa() const;

 private:
  void Timer1_Timer();

  QLabel* picture1_;
  QTimer* timer1_;
  int quadro_ = 0;  // 0: nothing shown yet; else 1 to 4
};

}  // namespace tabrivo
