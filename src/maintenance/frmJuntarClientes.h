#pragma once

#include <QWidget>

#include "foundation/Interacao.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tabrivo {

namespace juntarclientes {
struct ParametrosJuntarClientes;
}

// "Juntar Clientes e Processos de outra Base de Dados": brings the clients of chosen
// managers of another database of the same server (a restored backup of another office),
// with their processes, dependent rows and document folders, into the configured database
// under new codes. "Simular" shows what a run would publish without changing anything;
// "Processar" runs the merge on a worker with a progress dialog whose "Cancelar" stops at a
// safe point (processing again continues it). The run log's lines pass through lblMsg.
class frmJuntarClientes : public QWidget {
  Q_OBJECT

 public:
  explicit frmJuntarClientes(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmJuntarClientes() override;

  // Opens the target connection, lists the server's databases, shows the highest client
  // code and proposes the next one, and lists the columns that may keep the old codes.
  void Init();
  // Opens the database chosen in cbOrigem and lists its managers; a database that cannot
  // be opened or read leaves the list empty, without a message.
  void AlteraBDOrigem();
  // The number of managers selected in lstResponsaveis.
  int ContaResponsaveisSeleccionados() const;

 private:
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Command6_Click();
  void cmdSimular_Click();
  // The highest client code of the target and the proposed first number, with the office's
  // digits.
  void MostrarNumeracao();
  // The checks a person can mend at once; the message shown, or the empty text.
  QString VerificarControlos() const;
  juntarclientes::ParametrosJuntarClientes Parametros() const;
  void Correr(bool simular);

  InteracaoPropria interacao_;
  Ligacao ligacao_;
  Ligacao origem_;
  QComboBox* cbOrigem_;
  QLineEdit* txtPastaDocumentos_;
  QLineEdit* txtPastaTemporaria_;
  QListWidget* lstResponsaveis_;
  QLabel* lblNumero_;
  QLineEdit* txtPrimeiroCliente_;
  QComboBox* cbCampoClientes_;
  QComboBox* cbCampoProcessos_;
  QLabel* lblMsg_;
};

}  // namespace tabrivo
