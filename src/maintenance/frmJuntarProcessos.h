#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tabrivo {

// Moves a block of processes, with their documents, from one client to another. The
// run goes on a worker thread with its own connection; "Cancelar" in its progress dialog
// stops it once the current process is complete, and the same selection run again
// continues it.
class frmJuntarProcessos : public QDialog {
  Q_OBJECT

 public:
  explicit frmJuntarProcessos(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmJuntarProcessos() override;

  // Opens the window's connection and fills the two client lists (nothing chosen).
  void Init();  // from LigacaoBD
  void Init(const clsLigacaoBD& definicoes);

  // Selects the last entry whose trimmed text begins with texto and refreshes the counts.
  void Seleccionar(QComboBox* combo, const QString& texto);
  // Refreshes the origin (selection) and destination (all processes) summaries.
  void ActContadores();

 private:
  void Command2_Click();
  void PreencherClientes(QComboBox* combo, const std::vector<std::pair<QString, QString>>& clientes);
  static QString CodigoCliente(const QComboBox* combo);
  QString Contadores(const QString& cliente, bool comSeleccao);

  InteracaoPropria interacao_;
  std::optional<clsLigacaoBD> definicoes_;
  Ligacao ligacao_;

  QComboBox* combo1_;
  QComboBox* combo2_;
  QLineEdit* cod1_;
  QLineEdit* cod2_;
  QLineEdit* txtProcessoI_;
  QLineEdit* txtProcessoF_;
  QLineEdit* txtMascara_;
  QLabel* label4_;
  QLabel* label5_;
  QLabel* label6_;
};

}  // namespace tabrivo
