#pragma once

#include <QWidget>
#include <memory>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/ui/InteracaoPropria.h"
#include "maintenance/VerificarInstalacao.h"

class QCheckBox;
class QLabel;
class QTreeWidget;

namespace tabrivo {

// The installation's health check: "Verificar" runs it on a worker (progress dialog with
// "Cancelar"), the findings fill a list with a short explanation of each kind, and
// "Guardar" writes them to a file (text, or tsv / json by the file's extension). Nothing
// in the installation changes.
class frmVerificarInstalacao : public QWidget {
  Q_OBJECT

 public:
  explicit frmVerificarInstalacao(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmVerificarInstalacao() override;

  void Init();  // from LigacaoBD
  void Init(const clsLigacaoBD& definicoes);

  // Runs the check and shows its findings.
  void Verificar();
  // Writes the findings shown to caminho: json or tsv by its extension, text otherwise.
  // False (and a message) when it cannot be written.
  bool Guardar(const QString& caminho);

  const ResultadoVerificar* Resultado() const { return resultado_.get(); }

 private:
  void Mostrar();
  void MostrarExplicacao();
  void cmdGuardar_Click();
  void cmdSair_Click();

  Interacao* interacaoDada_;
  InteracaoPropria interacao_;
  clsLigacaoBD definicoes_;
  std::unique_ptr<ResultadoVerificar> resultado_;
  QTreeWidget* lstAchados_;
  QLabel* lblResumo_;
  QLabel* lblExplicacao_;
  QCheckBox* chkFicheiros_;
};

}  // namespace tabrivo
