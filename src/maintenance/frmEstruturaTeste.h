#pragma once

#include <QDialog>
#include <optional>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"

class QLineEdit;

namespace tabrivo {

// Builds a test document tree from the clients and processes of the database under a
// chosen folder. The run goes on a worker with its own connection and a progress dialog
// whose "Cancelar" stops between processes.
class frmEstruturaTeste : public QDialog {
  Q_OBJECT

 public:
  explicit frmEstruturaTeste(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmEstruturaTeste() override;

  // Opens the window's connection.
  void Init();  // from LigacaoBD
  void Init(const clsLigacaoBD& definicoes);

 private:
  void Command1_Click();
  void Command3_Click();

  Interacao* interacaoDada_;
  InteracaoPropria interacao_;
  std::optional<clsLigacaoBD> definicoes_;
  Ligacao ligacao_;
  QLineEdit* txtCaminho_;
};

}  // namespace tabrivo
