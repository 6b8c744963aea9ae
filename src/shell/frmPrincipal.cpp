/*
 * Builds the console frame: a fixed menu taken from kComandos, an MDI area for child tool windows,
 * and a status band with the connection settings. Each menu action starts disabled and carries an
 * explanatory tip until RegistarJanela stores a factory for it. Choosing an action runs
 * DespacharFerramenta, which maps the tool name to its kComandos index and calls AbrirJanela.
 * AbrirJanela creates the window or reuses it from unicas_, runs its initializer, and shows it
 * modally or inside the frame. closeEvent closes and deletes the listed single-instance windows
 * before the frame goes.
 */
#include "shell/frmPrincipal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <exception>
#include <iterator>

#include "foundation/ErroTabrivo.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/InteracaoJanela.h"
#include "foundation/ui/TamanhoJanela.h"

namespace tabrivo {

namespace {

// These values index the menus array in ConstruirMenu, so their order must match the order in
// which the menus are added to the menu bar.
enum Menu { Ficheiro, Utilitarios };

enum Abertura {
  Modal,         // one window per program run, shown modally
  NaoModal,      // one window per program run, a child window of the frame
  NovaNaoModal,  // a new child window each time
};

// One row of the fixed menu. A row whose ferramenta is null only adds a separator. For every other
// row, ferramenta is both the action's objectName and the key of every hash in frmPrincipal.
struct Comando {
  Menu menu;
  const char* ferramenta;  // null: a separator
  const char* legenda;
  const char* despacho;
  const char* janela;  // the window's class
  Abertura abertura;
  bool actualizaEstado;  // the status band is refreshed when the window is done
};

// The menu in display order.
constexpr Comando kComandos[] = {
    {Ficheiro, "MudarPassword", "Mudar Password", "MUDARPASSWORD", "frmMudarPassword", Modal, false},
    {Ficheiro, "LigacaoBD", "Ligação à Base de Dados", "LIGACAOBD", "frmLoginBD", Modal, true},
    {Ficheiro, "QueryBD", "Query BD", "QUERYBD", "frmQuery", NovaNaoModal, false},
    {Ficheiro, "QueryBD_Mysql", "QueryBD Mysql", "QUERYBD_MYSQL", "frmQuery", NovaNaoModal, false},
    {Ficheiro, "CriarUtilizador", "Criar Utilizador Mysql", "CRIARUTILIZADOR", "frmCriarUtilizador", Modal,
     false},
    {Ficheiro, nullptr, nullptr, nullptr, nullptr, Modal, false},
    {Ficheiro, "ReporCopia", "Repôr cópia de segurança", "REPORCOPIA", "frmReporCopia", Modal, false},
    {Ficheiro, "EfectuarCopia", "Efectuar Cópia ", "EFECTUARCOPIA", "frmEfectuarCopia", Modal, false},
    {Utilitarios, "JuntaProcessos", "Junta Processos", "JUNTAPROCESSOS", "frmJuntarProcessos", Modal, false},
    {Utilitarios, "CompactarClientes", "Re-ordenar Clientes", "COMPACTARCLIENTES", "frmCompactarClientes",
     Modal, false},
    {Utilitarios, "Separar", "Separar", "SEPARAR", "frmSepararBDs", Modal, false},
    {Utilitarios, nullptr, nullptr, nullptr, nullptr, Modal, false},
    {Utilitarios, "IMPORTARPROCESSOS", "Importar Processos (a partir das pastas dos documentos)",
     "IMPORTARPROCESSOS", "frmImpProcessos", NaoModal, false},
    {Utilitarios, nullptr, nullptr, nullptr, nullptr, Modal, false},
    {Utilitarios, "Teste", "Estrutura de Documentos Teste", "TESTE", "frmEstruturaTeste", Modal, false},
    {Utilitarios, "JuntarClientes", "Juntar Clientes de Outra Base de Dados", "JUNTARCLIENTES",
     "frmJuntarClientes", NaoModal, false},
    {Utilitarios, "MudarNumeracao", "Mudar Numeração", "MUDARNUMERACAO", "frmMudarNumeracao", NaoModal,
     false},
    {Utilitarios, nullptr, nullptr, nullptr, nullptr, Modal, false},
    {Utilitarios, "PastasSemCliente", "Pastas sem Cliente", "PASTASSEMCLIENTE", "frmPastasSemCliente",
     NaoModal, false},
    {Utilitarios, "VerificarInstalacao", "Verificar Instalação", "VERIFICARINSTALACAO", "frmVerificarInstalacao",
     NaoModal, false},
    {Utilitarios, nullptr, nullptr, nullptr, nullptr, Modal, false},
    {Utilitarios, "ImportacaoPrimavera", "Importação PRIMAVERA", "IMPORTACAOPRIMAVERA",
     "frmImportacaoPrimavera", NaoModal, false},
};

// The windows closed with the frame, in this order.
constexpr const char* kFecharAoSair[] = {"frmCriarUtilizador", "frmEfectuarCopia", "frmLogin",
                                         "frmMudarPassword", "frmReporCopia"};

// The table's strings hold accented letters such as "ç" and "ã", so they are decoded as UTF-8.
QString Texto(const char* utf8) { return QString::fromUtf8(utf8); }

// Why a command of the menu is greyed out.
const QString kSemJanela = QStringLiteral("Esta ferramenta ainda não está disponível nesta versão da consola.");

}  // namespace

frmPrincipal::frmPrincipal(const QStringList& argumentos, Interacao* interacao, QWidget* pai)
    : QMainWindow(pai), interacaoDada_(interacao), interacao_(interacao, this) {
  setObjectName(QStringLiteral("frmPrincipal"));
  setWindowTitle(QStringLiteral("Tabrivo"));
  // The frame and its tool windows show the console's icon, not the toolkit's.
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("mdiJanelas"));
  setCentralWidget(mdi_);

  ConstruirMenu();

  statusBar()->setObjectName(QStringLiteral("Band2"));
  tool5_ = new QLabel(this);
  tool5_->setObjectName(QStringLiteral("Tool5"));
  statusBar()->addWidget(tool5_, 1);

  // The match is by substring, so an argument such as "--teste" or "testes" also shows the
  // command.
  bool comTeste = false;
  for (const QString& a : argumentos) comTeste = comTeste || a.contains(QLatin1String("teste"));
  // The Teste row must stay in kComandos, because its action is looked up here and dereferenced
  // without a check.
  accoes_.value(QStringLiteral("Teste"))->setVisible(comTeste);

  // The band is filled once at start. After that, only commands with actualizaEstado refresh it.
  ActualizaStatusbar();
}

frmPrincipal::~frmPrincipal() = default;

void frmPrincipal::ConstruirMenu() {
  menuBar()->setObjectName(QStringLiteral("mnuPrincipal"));
  // Ficheiro is added first and Utilitarios second, matching enum Menu values 0 and 1.
  QMenu* menus[] = {menuBar()->addMenu(QStringLiteral("Ficheiro")),
                    menuBar()->addMenu(QStringLiteral("Utilitários"))};
  menus[Ficheiro]->setObjectName(QStringLiteral("mnuFicheiro"));
  menus[Utilitarios]->setObjectName(QStringLiteral("mnuUtilitarios"));

  for (QMenu* m : menus) m->setToolTipsVisible(true);
  for (const Comando& c : kComandos) {
    QMenu* menu = menus[c.menu];
    if (!c.ferramenta) {
      menu->addSeparator();
      continue;
    }
    QAction* accao = menu->addAction(Texto(c.legenda));
    accao->setObjectName(Texto(c.ferramenta));
    // The action stays disabled with the explanatory tip until RegistarJanela enables it.
    accao->setEnabled(false);
    accao->setToolTip(kSemJanela);
    accao->setStatusTip(kSemJanela);
    // The action dispatches by its own objectName, which DespacharFerramenta upper-cases to match
    // despacho. For example, "QueryBD_Mysql" becomes "QUERYBD_MYSQL".
    connect(accao, &QAction::triggered, this, [this, accao] { DespacharFerramenta(accao->objectName()); });
    accoes_.insert(accao->objectName(), accao);
  }

  // Janelas is added after the command menus, so it appears last on the menu bar.
  mnuJanelas_ = menuBar()->addMenu(QStringLiteral("Janelas"));
  mnuJanelas_->setObjectName(QStringLiteral("mnuJanelas"));
  mnuJanelas_->menuAction()->setObjectName(QStringLiteral("Janelas"));
  // The list is rebuilt every time the menu is about to open, so it always reflects the current
  // child windows.
  connect(mnuJanelas_, &QMenu::aboutToShow, this, &frmPrincipal::MostrarListaJanelas);
  // Filling the menu once here gives it the placeholder entry; without any entry it would never
  // open.
  MostrarListaJanelas();
}

// QHash::insert replaces an earlier registration under the same name. Enabling the action and
// clearing its tips undoes the defaults set by ConstruirMenu.
void frmPrincipal::RegistarJanela(const QString& nomeFerramenta, CriarJanela criar, IniciarJanela iniciar) {
  QAction* accao = accoes_.value(nomeFerramenta);
  if (!accao) throw ErroTabrivo(QStringLiteral("O menu não tem o comando ") + nomeFerramenta);
  registos_.insert(nomeFerramenta, Registo{std::move(criar), std::move(iniciar)});
  accao->setEnabled(true);
  accao->setToolTip(QString());
  accao->setStatusTip(QString());
}

// The first row whose despacho equals the upper-cased name wins. Separators have a null despacho
// and are skipped, and a name such as "Janelas" becomes "JANELAS", which matches no row.
void frmPrincipal::DespacharFerramenta(const QString& nomeFerramenta) {
  const QString nome = nomeFerramenta.toUpper();
  for (int i = 0; i < static_cast<int>(std::size(kComandos)); ++i) {
    if (kComandos[i].despacho && nome == QLatin1String(kComandos[i].despacho)) {
      AbrirJanela(i);
      return;
    }
  }
}

// indice is a position in kComandos. A command without a registration silently does nothing.
void frmPrincipal::AbrirJanela(int indice) {
  const Comando& comando = kComandos[indice];
  const QString ferramenta = Texto(comando.ferramenta);
  const auto registo = registos_.constFind(ferramenta);
  if (registo == registos_.cend()) return;

  try {
    // NovaNaoModal always creates a new window. For the other modes, unicas_ holds a QPointer,
    // which becomes null once its window is deleted, so a deleted window is simply created again.
    QWidget* janela = comando.abertura == NovaNaoModal ? nullptr : unicas_.value(ferramenta).data();
    if (!janela) {
      std::unique_ptr<QWidget> nova = registo->criar(this, interacaoDada_);
      // A factory that returns null opens nothing and adds nothing to unicas_.
      if (!nova) return;
      if (registo->iniciar) registo->iniciar(*nova);
      // From this point the Qt parent, either the frame or the sub window, owns the widget.
      janela = nova.release();
      // A modal window is kept as a separate top-level window, but parented to the frame so that
      // it is destroyed with it.
      if (comando.abertura == Modal) {
        if (!janela->isWindow() || janela->parentWidget() != this)
          janela->setParent(this, janela->windowFlags() | Qt::Window);
      } else {
        QMdiSubWindow* sub = mdi_->addSubWindow(janela);
        // Only NovaNaoModal windows are deleted on close. A single-instance child window is merely
        // hidden, so it can be reused with its state intact.
        sub->setAttribute(Qt::WA_DeleteOnClose, comando.abertura == NovaNaoModal);
        // Opens showing its whole content, within the frame's free area.
        const int borda = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
        // The horizontal allowance is one border on each side, and the vertical allowance is the
        // title bar plus the bottom border. With a border of 4 and a title bar of 22, that gives
        // 8x26.
        const QSize moldura(2 * borda, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) + borda);
        const QSize livre = mdi_->isVisible() ? mdi_->viewport()->size() - moldura : QSize();
        sub->resize(ui::TamanhoInicial(*janela, livre) + moldura);
      }
      // Modal and NaoModal windows are recorded here, so the next choice of the same command
      // reuses them.
      if (comando.abertura != NovaNaoModal) unicas_.insert(ferramenta, janela);
    } else if (registo->iniciar) {
      // A reused window runs its initializer again on every choice, before it is shown.
      registo->iniciar(*janela);
    }

    if (comando.abertura == Modal) {
      if (auto* dialogo = qobject_cast<QDialog*>(janela)) {
        // exec blocks until the dialog closes, so the status refresh below sees any settings it
        // saved.
        dialogo->exec();
      } else {
        // show returns at once, so the status refresh below runs while this window is still open.
        janela->setWindowModality(Qt::ApplicationModal);
        janela->show();
      }
    } else {
      // For a child window, the parent is the QMdiSubWindow created by addSubWindow.
      auto* sub = qobject_cast<QMdiSubWindow*>(janela->parentWidget());
      janela->show();
      if (sub) {
        if (sub->isMinimized()) sub->showNormal();
        sub->show();
        mdi_->setActiveSubWindow(sub);
        // Placed in cascade, it may reach past the free area: it moves back inside it.
        if (!sub->isMaximized()) {
          // Right and bottom are clamped first, then left and top, so a window larger than the
          // area ends at 0,0 and overhangs to the right and bottom. With a viewport 1000 wide, a
          // window 300 wide starting at x 900 moves to x 700.
          const QRect area = mdi_->viewport()->rect();
          QRect g = sub->geometry();
          if (g.right() > area.right()) g.moveRight(area.right());
          if (g.bottom() > area.bottom()) g.moveBottom(area.bottom());
          if (g.left() < 0) g.moveLeft(0);
          if (g.top() < 0) g.moveTop(0);
          if (g.topLeft() != sub->pos()) sub->move(g.topLeft());
        }
      }
    }
  } catch (const ErroTabrivo& e) {
    // Any error from creation, initialization or display is reported here, and the frame carries
    // on.
    interacao_->Mensagem(ui::ExplicarErro(e));
  } catch (const std::exception& e) {
    interacao_->Mensagem(QString::fromLocal8Bit(e.what()));
  }

  // The refresh also runs after a failed or cancelled opening. In the table, only the LigacaoBD
  // row sets actualizaEstado.
  if (comando.actualizaEstado) ActualizaStatusbar();
}

void frmPrincipal::MostrarListaJanelas() {
  mnuJanelas_->clear();
  QHash<QString, int> vezes;  // windows of the same title are told apart by a number
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    // Single-instance windows that were closed but kept as hidden are left off the list.
    if (!sub->isVisible()) continue;
    // Repeated titles are numbered in list order. Two windows titled "Query BD" are shown as
    // "Query BD" and "Query BD [2]".
    const int n = ++vezes[sub->windowTitle()];
    QAction* accao = mnuJanelas_->addAction(n == 1 ? sub->windowTitle()
                                                   : QStringLiteral("%1 [%2]").arg(sub->windowTitle()).arg(n));
    accao->setCheckable(true);
    accao->setChecked(sub == mdi_->activeSubWindow());
    // The QPointer protects against the sub window having been deleted between the menu being
    // built and the entry being chosen.
    connect(accao, &QAction::triggered, this, [this, alvo = QPointer<QMdiSubWindow>(sub)] {
      if (!alvo) return;
      if (alvo->isMinimized()) alvo->showNormal();
      // Behind a maximized window it comes to the front, maximized in its turn.
      mdi_->setActiveSubWindow(alvo);
      alvo->raise();
      if (QWidget* janela = alvo->widget()) janela->setFocus();
    });
  }
  // A menu without entries never opens (and so would never fill itself): it always holds
  // at least this line.
  if (mnuJanelas_->isEmpty()) {
    QAction* nenhuma = mnuJanelas_->addAction(QStringLiteral("(nenhuma janela aberta)"));
    nenhuma->setObjectName(QStringLiteral("JanelasNenhuma"));
    nenhuma->setEnabled(false);
  }
}

void frmPrincipal::ActualizaStatusbar() {
  const clsLigacaoBD& l = LigacaoBD();
  // The four values come from LigacaoBD at call time and are joined without any check for empty
  // values.
  tool5_->setText(QStringLiteral("Servidor:") + l.Servidor() + QStringLiteral(" Basedados:") + l.Basedados() +
                  QStringLiteral(" Porta:") + l.Porta() + QStringLiteral(" Central:") + l.CaminhoCentral());
}

// Each name in kFecharAoSair is handled in order. Any exception is swallowed per name so the
// remaining windows are still closed, and the close event is always accepted.
void frmPrincipal::closeEvent(QCloseEvent* evento) {
  for (const char* nome : kFecharAoSair) {
    try {
      bool fechada = false;
      for (const Comando& c : kComandos) {
        if (!c.janela || qstrcmp(c.janela, nome) != 0) continue;
        // The value is null for a window that was never opened or has already been deleted.
        if (QWidget* janela = unicas_.value(Texto(c.ferramenta))) {
          janela->close();
          // Deleting right after close removes the window at once, instead of leaving it to the
          // frame's own destruction.
          delete janela;
          fechada = true;
        }
      }
      // The login belongs to the start-up, not to the frame.
      if (!fechada) {
        // This fallback covers names with no kComandos row, such as frmLogin. It only closes
        // parentless top-level widgets with that objectName.
        for (QWidget* w : QApplication::topLevelWidgets())
          if (!w->parentWidget() && w->objectName() == QLatin1String(nome)) w->close();
      }
    } catch (...) {
    }
  }
  evento->accept();
}

}  // namespace tabrivo
