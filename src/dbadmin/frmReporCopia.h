#pragma once

#include <QDialog>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"

class QFrame;
class QLineEdit;

namespace tabrivo {

class AnimacaoOcupado;

// Restore: a dump file becomes a new database on the configured server. The clients run
// on a worker while the window stays responsive.
class frmReporCopia : public QDialog {
  Q_OBJECT

 public:
  explicit frmReporCopia(Interacao* interacao = nullptr, QWidget* pai = nullptr);
  ~frmReporCopia() override;

  // Leaving the window forgets what was typed: the next opening starts empty.
  void done(int resultado) override;

 private:
  void Processar();
  void Bloquear(bool bloquear);
  void cmdbackup_Click();

  InteracaoPropria interacao_;
  QFrame* frame3_;
  QLineEdit* txtBasedados_;
  QLineEdit* txtBackup_;
  AnimacaoOcupado* frame2_;
};

}  // namespace tabrivo
