#pragma once

#include <QDialog>
#include <memory>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/ui/InteracaoPropria.h"

class QLineEdit;

namespace tabrivo {

// Edits the connection settings of LigacaoBD and saves them to the settings file.
class frmLoginBD : public QDialog {
  Q_OBJECT

 public:
  explicit frmLoginBD(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmLoginBD() override;

 protected:
  // Each showing starts from the settings as they are now.
  void showEvent(QShowEvent* evento) override;

 private:
  void Form_Load();
  void Command1_Click();
  // Tries a connection with the settings as typed and says how it went; saves nothing.
  void Command3_Click();
  clsLigacaoBD DefinicoesEscritas() const;

  InteracaoPropria interacao_;
  QLineEdit* txtServidor_;
  QLineEdit* txtUtilizador_;
  QLineEdit* txtPassword_;
  QLineEdit* txtPorta_;
  QLineEdit* txtBasedados_;
  QLineEdit* txtCaminhoCentral_;
};

}  // namespace tabrivo
