#pragma once

#include <QDialog>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"

class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace tabrivo {

class AnimacaoOcupado;

// Backup: one dump file per chosen database into a folder, with a running log of each
// outcome. The dumps run on a worker while the window stays responsive.
class frmEfectuarCopia : public QDialog {
  Q_OBJECT

 public:
  explicit frmEfectuarCopia(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmEfectuarCopia() override;

  // Each opening starts afresh: the default destination, the server's databases, an
  // empty log.
  void Init();

 private:
  void Form_Load();
  void Processar();
  void Bloquear(bool bloquear);
  void AcrescentarLog(const QString& texto);

  void Command1_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void cmdProcessar_Click();

  InteracaoPropria interacao_;
  QFrame* frame1_;
  QLineEdit* txtDirectoria_;
  QListWidget* lstBasesDados_;
  QPlainTextEdit* txtLog_;
  AnimacaoOcupado* frame2_;
};

}  // namespace tabrivo
