#pragma once

#include <QWidget>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"
#include "foundation/ui/InteracaoPropria.h"

class QListWidget;

namespace tabrivo {

// Lists the client folders of the document root that belong to no client, all selected,
// and deletes the selected ones after a confirmation giving their number and size. The
// folders that must stay are shown apart (List2) with the reason, and cannot be chosen.
// The deletion goes on a worker with a progress dialog; "Cancelar" stops before the next
// folder. The list is read again afterwards.
class frmPastasSemCliente : public QWidget {
  Q_OBJECT

 public:
  explicit frmPastasSemCliente(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmPastasSemCliente() override;

  // Opens the window's connection and lists the folders.
  void Init();  // from LigacaoBD
  void Init(const clsLigacaoBD& definicoes);

  // Fills List1; an error (the root missing) is shown and leaves the list empty.
  void ListarPastas();
  // Deletes the selected folders, once the person confirms.
  void Processar();

 private:
  void Command1_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  QString Raiz() const;

  Interacao* interacaoDada_;
  InteracaoPropria interacao_;
  clsLigacaoBD definicoes_;
  Ligacao ligacao_;
  QListWidget* list1_;
  QListWidget* list2_;
};

}  // namespace tabrivo
