#pragma once

#include <QDialog>
#include <memory>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"

class QLineEdit;

namespace tabrivo {

// Changes the administrator password asked by the login. A refused change leaves the
// dialog open with what was typed.
class frmMudarPassword : public QDialog {
  Q_OBJECT

 public:
  explicit frmMudarPassword(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmMudarPassword() override;

 private:
  void Command1_Click();

  InteracaoPropria interacao_;
  QLineEdit* text1_;
  QLineEdit* text2_;
  QLineEdit* text3_;
};

}  // namespace tabrivo
