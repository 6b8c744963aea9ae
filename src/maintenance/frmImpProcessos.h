#pragma once

#include <QWidget>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"
#include "maintenance/ImportarProcessos.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tabrivo {

// "Importar processos a partir das pastas": turns a folder tree kept outside the product
// into clients and processes, copying the documents into the document tree. The run goes
// on a worker with its own connection; "Cancelar" in its progress dialog stops between
// clients, and processing again continues, skipping the folders already imported.
// "Simular" shows what a run would do without changing anything.
class frmImpProcessos : public QWidget {
  Q_OBJECT

 public:
  explicit frmImpProcessos(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmImpProcessos() override;

  // Opens the window's connection and fills the controls with their defaults.
  void Init();  // from LigacaoBD
  void Init(const clsLigacaoBD& definicoes);

  // Clear the combo, add the two items, select the first when valor is its text.
  static void PreencheTipoCliente(QComboBox& combo, const QString& valor);
  static void PreencheFicheirosSoltos(QComboBox& combo, const QString& valor);
  static void PreencheParteContraria(QComboBox& combo, const QString& valor);

  // The engine's parameters as the controls say.
  importar::ParametrosImportarProcessos Parametros() const;
  // The choices, checked; false (the reason shown) when one is missing or wrong.
  bool EscolhasVerificadas(importar::ParametrosImportarProcessos& p);

 private:
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void cmdSimular_Click();
  void chkInsolvencias_Click();
  void chkNaoCriaProcessos_Click();

  InteracaoPropria interacao_;
  clsLigacaoBD definicoes_;
  Ligacao ligacao_;

  QLineEdit* txtPastaOrigem_;
  QComboBox* cbResponsavel_;
  QComboBox* cbDepartamento_;
  QComboBox* cbGestor_;
  QComboBox* cbIva_;
  QComboBox* cbTipoCliente_;
  QComboBox* cbFicheirosSoltos_;
  QComboBox* cbParteContraria_;
  QLineEdit* txtClienteInicial_;
  QComboBox* cbCamposClientes_;
  QComboBox* cbCamposProcessos_;
  QLabel* lblDocumentos_;
  QCheckBox* chkInsolvencias_;
  QCheckBox* chkNaoCopiaDocumentos_;
  QCheckBox* chkNaoCriaProcessos_;
};

}  // namespace tabrivo
