#pragma once

#include <QWidget>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"

class QComboBox;
class QLineEdit;

namespace tabrivo {

struct ParametrosMudarNumeracao;
struct ResultadoMudarNumeracao;

// Converts the installation from the old numbering to the new one, database and document
// folders together. Shows the plan's totals before it starts; the run goes on a worker
// with a progress dialog whose "Cancelar" stops after the current code (a later run
// continues it).
class frmMudarNumeracao : public QWidget {
  Q_OBJECT

 public:
  explicit frmMudarNumeracao(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmMudarNumeracao() override;

  // Opens the window's connection and lists the columns of clientes and processos.
  void Init();
  // The plan's totals, then, if the person agrees, the conversion with its run log.
  void Processar();

 private:
  void Command1_Click();
  void Command2_Click();
  // One run of the engine on a worker; false with erro on an error.
  bool Correr(const ParametrosMudarNumeracao& parametros, ResultadoMudarNumeracao& resultado, QString& erro);

  Interacao* interacaoDada_;
  InteracaoPropria interacao_;
  Ligacao ligacao_;
  QLineEdit* txtNDCodCliente_;
  QLineEdit* txtNDCodProcesso_;
  QComboBox* cbCampoClientes_;
  QComboBox* cbCampoProcessos_;
};

}  // namespace tabrivo
