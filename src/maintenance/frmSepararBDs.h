#pragma once

#include <QDialog>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

namespace tabrivo {

namespace separar {
struct ParametrosSeparar;
}

// "Separação de documentos": the clients of the chosen managers, with everything that
// belongs to them, go to a new database, and their document folders to another folder
// tree. "Simular" shows per table the rows that would go and stay, and the folders, without
// changing anything; "Confirmar" runs the split on a worker with a progress dialog whose
// "Cancelar" stops at a safe point (confirming again continues it).
class frmSepararBDs : public QDialog {
  Q_OBJECT

 public:
  explicit frmSepararBDs(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmSepararBDs() override;

  // Opens the window's connection, lists the managers, shows the source folder and
  // proposes a name for the new database.
  void Init();

 private:
  void Command2_Click();
  void Command3_Click();
  void cmdSimular_Click();
  separar::ParametrosSeparar Parametros() const;
  void Correr(bool simular);

  InteracaoPropria interacao_;
  Ligacao ligacao_;
  QCheckBox* chkSepDocumentos_;
  QCheckBox* chkSepInformacao_;
  QRadioButton* optGestor_;
  QRadioButton* optResponsavel_;
  QLineEdit* txtNome_;
  QLineEdit* txtCaminhoDestino_;
  QLabel* lblCaminho_;
  QListWidget* lstResponsaveis_;
  QPlainTextEdit* txtSimulacao_;
};

}  // namespace tabrivo
