#pragma once

#include <QDialog>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"

class QLineEdit;

namespace tabrivo {

// Prepares a server for the product: logged in as root, gives the product's two accounts
// full rights. A failure leaves the dialog open with what was typed.
class frmCriarUtilizador : public QDialog {
  Q_OBJECT

 public:
  explicit frmCriarUtilizador(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmCriarUtilizador() override;

 private:
  void cmdOK_Click();

  InteracaoPropria interacao_;
  QLineEdit* txtServidor_;
  QLineEdit* txtPassword_;
  QLineEdit* txtPorta_;
};

}  // namespace tabrivo
