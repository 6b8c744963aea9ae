#pragma once

#include <QDialog>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"

class QCheckBox;
class QComboBox;
class QListWidget;

namespace tabrivo {

// Gives the clients consecutive codes, optionally merging clients of the same name and
// moving their document folders. A backup of the database comes first; the run goes on a
// worker with a progress dialog whose "Cancelar" stops after the current client (confirming
// again continues it), its progress lines also listed in the window.
class frmCompactarClientes : public QDialog {
  Q_OBJECT

 public:
  explicit frmCompactarClientes(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmCompactarClientes() override;

  // Opens the window's connection and lists the columns of clientes and processos.
  void Init();

 private:
  void Command2_Click();

  InteracaoPropria interacao_;
  Ligacao ligacao_;
  QComboBox* cbCampoCliente_;
  QComboBox* cbCampoProcesso_;
  QComboBox* cbJuntaClientes_;
  QCheckBox* chkPastas_;
  QListWidget* list1_;
};

}  // namespace tabrivo
