#pragma once

#include <QDialog>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"

class QLabel;
class QLineEdit;

namespace tabrivo {

// Prepares a server for the product: logged in as root, gives the product's two accounts
// full rights. The window tells beforehand which accounts, hosts, rights and passwords a
// run uses; the run asks before it changes the password of an account that exists. The
// root password is cleared once used; a failure leaves the dialog open.
class frmCriarUtilizador : public QDialog {
  Q_OBJECT

 public:
  explicit frmCriarUtilizador(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmCriarUtilizador() override;

 protected:
  void showEvent(QShowEvent* evento) override;

 private:
  void cmdOK_Click();
  static QString PortaConfigurada();

  InteracaoPropria interacao_;
  QLineEdit* txtServidor_;
  QLineEdit* txtPassword_;
  QLineEdit* txtPorta_;
  QLabel* lblContas_;
};

}  // namespace tabrivo
