#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoPropria.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;

namespace tabrivo {

// Creates the window of a command. pai is the frame; interacao is the one the frame was
// given (null in the program, where each window makes its own message boxes).
using CriarJanela = std::function<std::unique_ptr<QWidget>(QWidget* pai, Interacao* interacao)>;
// The window's Init: runs each time its command is chosen, before the window is shown.
using IniciarJanela = std::function<void(QWidget& janela)>;

// The usual way to create a window: its constructor takes (Interacao*, QWidget* pai).
template <class Janela>
CriarJanela CriarJanelaPadrao() {
  return [](QWidget* pai, Interacao* interacao) { return std::make_unique<Janela>(interacao, pai); };
}

// The frame of the console: the menu of commands, the tool windows (modal dialogs or
// child windows of the frame) and a status band with the connection settings.
//
// The menu is fixed; a command's window is added by RegistarJanela. Until then the
// command stays in the menu, disabled. Whether a window is modal and whether each choice
// makes a new one is part of the command, not of the window.
class frmPrincipal : public QMainWindow {
  Q_OBJECT

 public:
  // argumentos: the command line without the program; the word "teste" in any of them
  // offers the test-structure command.
  explicit frmPrincipal(const QStringList& argumentos, Interacao* interacao = nullptr,
                        QWidget* pai = nullptr);
  ~frmPrincipal() override;

  // Gives a command its window. A name that is not a command of the menu raises.
  void RegistarJanela(const QString& nomeFerramenta, CriarJanela criar, IniciarJanela iniciar = {});

  // Runs the command whose dispatch name is the tool name in upper case; any other name
  // (a separator, "Janelas", a command without window) does nothing.
  void DespacharFerramenta(const QString& nomeFerramenta);

  // Shows the connection settings of LigacaoBD in the status band.
  void ActualizaStatusbar();

 protected:
  void closeEvent(QCloseEvent* evento) override;

 private:
  struct Registo {
    CriarJanela criar;
    IniciarJanela iniciar;
  };

  void ConstruirMenu();
  void AbrirJanela(int comando);
  void MostrarListaJanelas();

  Interacao* interacaoDada_;
  InteracaoPropria interacao_;
  QMdiArea* mdi_;
  QMenu* mnuJanelas_ = nullptr;
  QLabel* tool5_;
  QHash<QString, QAction*> accoes_;           // by tool name
  QHash<QString, Registo> registos_;          // by tool name
  QHash<QString, QPointer<QWidget>> unicas_;  // single-instance windows, by tool name
};

}  // namespace tabrivo
