#pragma once

#include <QDialog>
#include <memory>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"

class QLineEdit;
class QPushButton;

namespace tabrivo {

// The administrator login shown before the frame. LoginCorrecto tells the start-up whether
// the program may go on; a wrong password can be retried as often as wanted.
class frmLogin : public QDialog {
  Q_OBJECT

 public:
  explicit frmLogin(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmLogin() override;

  bool LoginCorrecto = false;

 private:
  void cmdOK_Click();
  void cmdCancel_Click();

  InteracaoPropria interacao_;
  QLineEdit* txtUserName_;
  QLineEdit* txtPassword_;
};

}  // namespace tabrivo
