#pragma once

#include <QWidget>
#include <optional>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"
#include "imports/ImportacaoPrimavera.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace tabrivo {

// "Importação PRIMAVERA": connects to a PRIMAVERA database (first page), then imports its
// clients, sales documents and settlement documents of the chosen types and series, and
// recomputes the pending amounts. The run shows what it will write and asks; it goes on a
// worker with its own connections, and "Cancelar" stops it between documents (the same
// run again continues it).
class frmImportacaoPrimavera : public QWidget {
  Q_OBJECT

 public:
  explicit frmImportacaoPrimavera(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmImportacaoPrimavera() override;

  // Opens the product connection and fills the old-code column choice.
  void Init();  // from LigacaoBD
  void Init(const clsLigacaoBD& definicoes);

  // Connects with the four fields of the first page (driver and port from the settings).
  void LigarBD();
  // The run of the checked steps.
  void Processar();

 private:
  void ActualizaDocumentos();
  void Sair();
  static QList<primavera::TipoSerie> Seleccionados(const QListWidget* lista);

  Interacao* interacaoDada_;
  InteracaoPropria interacao_;
  clsLigacaoBD definicoes_;
  Ligacao ligacao_;
  Ligacao primavera_;
  std::optional<ParametrosLigacaoPrimavera> origem_;

  QTabWidget* tabStrip1_;
  QWidget* tabs_[4];
  QLineEdit* txtServidor_;
  QLineEdit* txtUtilizador_;
  QLineEdit* txtxBaseDados_;
  QLineEdit* txtPassword_;
  QCheckBox* chkImportarClientes_;
  QCheckBox* chkManterNumeracao_;
  QLineEdit* txtClienteInicial_;
  QLineEdit* txtPrefixo_;
  QComboBox* cbCampoClientes_;
  QCheckBox* chkImportarDocumentos_;
  QListWidget* lstDocumentos_;
  QCheckBox* chkDocumentosLiquidacao_;
  QListWidget* lstDocLiq_;
  QCheckBox* chkPendentes_;
};

}  // namespace tabrivo
