/*
 * Tests the main frame frmPrincipal: its menus, which commands are shown or enabled, how
 * DespacharFerramenta opens registered tool windows, the Janelas menu, the status band and
 * closing. Real tool windows are replaced through RegistarJanela by JanelaTeste, which records
 * into a Diario when it is created, shown and gone, while the registration's second callback
 * records each Init; the tests then compare those lists. Visiveis lists the visible subwindows of
 * the MDI area mdiJanelas, so child windows can be counted apart from modal ones, which
 * JanelaTeste rejects as soon as they are shown.
 */
#include "shell/frmPrincipal.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>

#include "foundation/ErroTabrivo.h"
#include "shell/AmbienteShell.h"

namespace tabrivo::teste {
namespace {

using ShellPrincipal = AmbienteShell;

// What the test windows went through, in order. A window is gone at its first close
// event or, failing that, when it is destroyed.
struct Diario {
  // Names in event order: criadas from the constructor, iniciadas from the Init callback,
  // mostradas from showEvent, idas at most once per window through Ida.
  QStringList criadas, iniciadas, mostradas, idas;
};

// A tool window that writes down its life. Shown modally, it closes itself at once.
class JanelaTeste : public QDialog {
 public:
  // Logged in criadas at construction, before any show or Init.
  JanelaTeste(const QString& nome, Diario& diario, QWidget* pai)
      : QDialog(pai), nome_(nome), diario_(diario) {
    setWindowTitle(nome);
    diario_.criadas << nome;
  }
  // Destruction counts as gone for a window that never received a close event; Ida keeps it to one
  // entry.
  ~JanelaTeste() override { Ida(); }
  // When set, the close event is logged as gone and then ignored, so the window stays open.
  bool recusaFechar = false;

 protected:
  void showEvent(QShowEvent* e) override {
    // Any modality other than NonModal counts, window- or application-modal alike.
    const bool modal = windowModality() != Qt::NonModal;
    diario_.mostradas << nome_ + (modal ? " modal" : "");
    // Reject is queued for the next pass of the event loop, so a modal run ends without user input
    // and the caller returns.
    if (modal) QTimer::singleShot(0, this, &QDialog::reject);
    QDialog::showEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    Ida();
    if (recusaFechar)
      e->ignore();
    else
      QDialog::closeEvent(e);
  }

 private:
  // ida_ stops a repeated close event or the later destructor from adding the name a second time.
  void Ida() {
    if (!ida_) diario_.idas << nome_;
    ida_ = true;
  }

  QString nome_;
  Diario& diario_;
  bool ida_ = false;
};

// The command names of the Ficheiro and Utilitários menus, as listed in the menu test.
const char* const kFerramentas[] = {
    "MudarPassword",     "LigacaoBD",      "QueryBD",           "QueryBD_Mysql",
    "CriarUtilizador",   "ReporCopia",     "EfectuarCopia",     "JuntaProcessos",
    "CompactarClientes", "Separar",        "IMPORTARPROCESSOS", "Teste",
    "JuntarClientes",    "MudarNumeracao", "PastasSemCliente",  "ImportacaoPrimavera",
    "VerificarInstalacao",
};

// Registers a factory that builds a JanelaTeste under the given parent, ignoring its Interacao,
// and an Init callback that logs the tool. diario is captured by reference, so it must outlive
// every use of these callbacks.
void RegistarTeste(frmPrincipal& principal, const QString& ferramenta, Diario& diario) {
  principal.RegistarJanela(
      ferramenta,
      [&diario, ferramenta](QWidget* pai, Interacao*) {
        return std::make_unique<JanelaTeste>(ferramenta, diario, pai);
      },
      [&diario, ferramenta](QWidget&) { diario.iniciadas << ferramenta; });
}

QList<QMdiSubWindow*> Visiveis(const frmPrincipal& principal) {
  QList<QMdiSubWindow*> r;
  // Hidden subwindows are skipped, since a closed single window can stay in the area's list
  // without being shown.
  for (QMdiSubWindow* s : Controlo<QMdiArea>(principal, "mdiJanelas")->subWindowList())
    if (s->isVisible()) r << s;
  return r;
}

TEST_F(ShellPrincipal, MenuComLegendasOrdemESeparadores) {
  frmPrincipal principal({"teste"}, &interacao);
  EXPECT_EQ(principal.windowTitle(), "Tabrivo");

  QStringList menus;
  for (QAction* a : principal.menuBar()->actions()) menus << a->text();
  EXPECT_EQ(menus, QStringList({"Ficheiro", "Utilitários", "Janelas"}));

  // Tool name and caption; "-" is a separator.
  auto itens = [&](const char* menu) {
    QStringList r;
    for (QAction* a : Controlo<QMenu>(principal, menu)->actions())
      r << (a->isSeparator() ? QString("-") : a->objectName() + "|" + a->text());
    return r;
  };
  EXPECT_EQ(itens("mnuFicheiro"), QStringList({
                                      "MudarPassword|Mudar Password",
                                      "LigacaoBD|Ligação à Base de Dados",
                                      "QueryBD|Query BD",
                                      "QueryBD_Mysql|QueryBD Mysql",
                                      "CriarUtilizador|Criar Utilizador Mysql",
                                      "-",
                                      "ReporCopia|Repôr cópia de segurança",
                                      "EfectuarCopia|Efectuar Cópia ",
                                  }));
  EXPECT_EQ(itens("mnuUtilitarios"), QStringList({
                                         "JuntaProcessos|Junta Processos",
                                         "CompactarClientes|Re-ordenar Clientes",
                                         "Separar|Separar",
                                         "-",
                                         "IMPORTARPROCESSOS|Importar Processos (a partir das pastas dos "
                                         "documentos)",
                                         "-",
                                         "Teste|Estrutura de Documentos Teste",
                                         "JuntarClientes|Juntar Clientes de Outra Base de Dados",
                                         "MudarNumeracao|Mudar Numeração",
                                         "-",
                                         "PastasSemCliente|Pastas sem Cliente",
                                         "VerificarInstalacao|Verificar Instalação",
                                         "-",
                                         "ImportacaoPrimavera|Importação PRIMAVERA",
                                     }));
}

// The Teste command shows when any argument contains lower-case "teste": "xteste" and "/testes"
// count, while "Teste", "TESTE", "test" and "tes te" do not.
TEST_F(ShellPrincipal, ComandoTesteSoComAPalavraTesteNosArgumentos) {
  const struct {
    QStringList argumentos;
    bool visivel;
  } casos[] = {
      {{}, false},        {{"teste"}, true},
      {{"xteste"}, true}, {{"--modo", "/testes"}, true},
      {{"Teste"}, false}, {{"TESTE", "test", "tes te"}, false},
  };
  for (const auto& c : casos) {
    frmPrincipal principal(c.argumentos, &interacao);
    EXPECT_EQ(Controlo<QAction>(principal, "Teste")->isVisible(), c.visivel)
        << c.argumentos.join(' ').toStdString();
  }
}

// Each command opens its window as its entry says: modal or a child window, one per
// run or a new one each time; the window's Init runs on every choice.
TEST_F(ShellPrincipal, CadaComandoAbreASuaJanela) {
  const struct {
    const char* ferramenta;
    bool modal;
    bool novaCadaVez;
  } casos[] = {
      {"MudarPassword", true, false},
      {"LigacaoBD", true, false},
      {"QueryBD", false, true},
      {"QueryBD_Mysql", false, true},
      {"CriarUtilizador", true, false},
      {"ReporCopia", true, false},
      {"EfectuarCopia", true, false},
      {"JuntaProcessos", true, false},
      {"CompactarClientes", true, false},
      {"Separar", true, false},
      {"IMPORTARPROCESSOS", false, false},
      {"Teste", true, false},
      {"JuntarClientes", false, false},
      {"MudarNumeracao", false, false},
      {"PastasSemCliente", false, false},
      {"VerificarInstalacao", false, false},
      {"ImportacaoPrimavera", false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ferramenta);
    Diario diario;
    frmPrincipal principal({"teste"}, &interacao);
    principal.show();
    // A fresh frame and diary per case, with the tool registered after the frame is shown.
    RegistarTeste(principal, c.ferramenta, diario);

    // Once from the menu, once by name in another letter case.
    Controlo<QAction>(principal, c.ferramenta)->trigger();
    // The lower-cased name reaches the same tool, so dispatch ignores letter case.
    principal.DespacharFerramenta(QString(c.ferramenta).toLower());

    const QString nome = c.ferramenta;
    // Only the QueryBD tools create a second window; the rest reuse the first.
    EXPECT_EQ(diario.criadas.size(), c.novaCadaVez ? 2 : 1);
    EXPECT_EQ(diario.iniciadas, QStringList({nome, nome}));
    // A child window already on view is only brought to the front.
    EXPECT_EQ(diario.mostradas.count(c.modal ? nome + " modal" : nome), c.modal ? 2 : diario.criadas.size());
    // Modal windows are hidden again by their reject, so only child windows remain on view.
    EXPECT_EQ(Visiveis(principal).size(), c.modal ? 0 : diario.criadas.size());
    EXPECT_TRUE(interacao.mensagens.isEmpty());
  }
}

TEST_F(ShellPrincipal, ComandoSemJanelaFicaDesactivadoENaoCorre) {
  frmPrincipal principal({"teste"}, &interacao);
  for (const char* f : kFerramentas) {
    QAction* accao = Controlo<QAction>(principal, f);
    EXPECT_TRUE(accao->isVisible()) << f;
    // Every tool starts unregistered, so its command is shown but disabled.
    EXPECT_FALSE(accao->isEnabled()) << f;
    // The greyed-out command says why.
    EXPECT_TRUE(accao->toolTip().contains("ainda não está disponível")) << f;
    // Dispatching an unregistered tool by name opens nothing and raises no message.
    principal.DespacharFerramenta(f);
  }
  EXPECT_TRUE(Visiveis(principal).isEmpty());
  EXPECT_TRUE(interacao.mensagens.isEmpty());

  Diario diario;
  RegistarTeste(principal, "QueryBD", diario);
  EXPECT_TRUE(Controlo<QAction>(principal, "QueryBD")->isEnabled());
  EXPECT_FALSE(Controlo<QAction>(principal, "QueryBD")->toolTip().contains("ainda não está disponível"));
  // Registering one tool enables only that command, not the similarly named QueryBD_Mysql.
  EXPECT_FALSE(Controlo<QAction>(principal, "QueryBD_Mysql")->isEnabled());
  // Janelas is a menu, not a tool, so registering it throws ErroTabrivo.
  EXPECT_THROW(RegistarTeste(principal, "Janelas", diario), ErroTabrivo);
}

TEST_F(ShellPrincipal, JanelasSeparadoresEOutrosNomesNaoCorremNada) {
  Diario diario;
  frmPrincipal principal({"teste"}, &interacao);
  // All tools are registered, so any window created below would come from a wrong dispatch.
  for (const char* f : kFerramentas) RegistarTeste(principal, f, diario);

  for (QMenu* menu : principal.findChildren<QMenu*>())
    for (QAction* a : menu->actions())
      if (a->isSeparator()) a->trigger();
  Controlo<QMenu>(principal, "mnuJanelas")->menuAction()->trigger();
  // The window menu's name in two cases, the status label, an empty name, a menu name, a name with
  // a suffix and a caption instead of a name.
  for (const char* nome : {"Janelas", "JANELAS", "Tool5", "", "mnuFicheiro", "MudarPasswordX", "Query BD"})
    principal.DespacharFerramenta(nome);

  EXPECT_TRUE(diario.criadas.isEmpty()) << diario.criadas.join(',').toStdString();
}

TEST_F(ShellPrincipal, ErroAoIniciarAJanelaEMostrado) {
  Diario diario;
  frmPrincipal principal({}, &interacao);
  principal.RegistarJanela(
      "PastasSemCliente",
      [&diario](QWidget* pai, Interacao*) {
        return std::make_unique<JanelaTeste>("PastasSemCliente", diario, pai);
      },
      [](QWidget&) { throw ErroTabrivo("Não foi possível ligar ao servidor"); });
  // A factory that throws, registered without an Init callback.
  principal.RegistarJanela("CriarUtilizador", [](QWidget*, Interacao*) -> std::unique_ptr<QWidget> {
    throw ErroTabrivo("Erro ao criar");
  });

  principal.DespacharFerramenta("PastasSemCliente");
  principal.DespacharFerramenta("CriarUtilizador");

  // Both errors reach interacao as messages, in the order of the dispatches.
  ASSERT_EQ(interacao.Textos(), QStringList({"Não foi possível ligar ao servidor", "Erro ao criar"}));
  EXPECT_TRUE(interacao.mensagens[0].titulo.isEmpty());
  // Init runs before the window is shown, so its throw leaves no show recorded and nothing on
  // view.
  EXPECT_TRUE(diario.mostradas.isEmpty());
  EXPECT_TRUE(Visiveis(principal).isEmpty());
}

TEST_F(ShellPrincipal, MenuJanelasListaAsAbertasEActivaAEscolhida) {
  Diario diario;
  frmPrincipal principal({}, &interacao);
  principal.show();
  RegistarTeste(principal, "PastasSemCliente", diario);
  RegistarTeste(principal, "QueryBD", diario);
  QMenu* janelas = Controlo<QMenu>(principal, "mnuJanelas");
  QMdiArea* mdi = Controlo<QMdiArea>(principal, "mdiJanelas");
  // The menu as it opens on a click: it must open (an empty menu never does) and list.
  auto lista = [&] {
    janelas->popup(principal.mapToGlobal(QPoint(0, 0)));
    EXPECT_TRUE(janelas->isVisible());
    QStringList r;
    for (QAction* a : janelas->actions()) r << a->text();
    janelas->hide();
    return r;
  };
  // With nothing open the menu holds only a placeholder entry.
  EXPECT_EQ(lista(), QStringList({"(nenhuma janela aberta)"}));

  principal.DespacharFerramenta("PastasSemCliente");
  QMdiSubWindow* pastas = mdi->activeSubWindow();
  principal.DespacharFerramenta("QueryBD");
  principal.DespacharFerramenta("QueryBD");
  // Entries follow opening order, and the second QueryBD window is numbered [2].
  EXPECT_EQ(lista(), QStringList({"PastasSemCliente", "QueryBD", "QueryBD [2]"}));

  janelas->actions().at(0)->trigger();
  EXPECT_EQ(mdi->activeSubWindow(), pastas);

  // A closed query window is gone; a closed single window comes back the same.
  Visiveis(principal).last()->close();
  pastas->close();
  // Closed subwindows are deleted later; flushing DeferredDelete makes the query window's removal
  // take effect now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Two remain: the first QueryBD window and the hidden PastasSemCliente.
  EXPECT_EQ(mdi->subWindowList().size(), 2);
  EXPECT_EQ(lista(), QStringList({"QueryBD"}));
  principal.DespacharFerramenta("PastasSemCliente");
  // Choosing the tool again brings back the same subwindow instead of creating one.
  EXPECT_EQ(mdi->activeSubWindow(), pastas);
  EXPECT_EQ(lista(), QStringList({"PastasSemCliente", "QueryBD"}));
  EXPECT_EQ(diario.criadas.count("PastasSemCliente"), 1);

  // Behind a maximized window, the chosen one comes to the front.
  QMdiSubWindow* query = Visiveis(principal).last();
  // Maximized and active, the query window hides the others in the area.
  query->showMaximized();
  mdi->setActiveSubWindow(query);
  ASSERT_EQ(lista(), QStringList({"PastasSemCliente", "QueryBD"}));
  janelas->actions().at(0)->trigger();
  EXPECT_EQ(mdi->activeSubWindow(), pastas);
  // The chosen window takes over the maximized state and now tops the stacking order.
  EXPECT_TRUE(pastas->isMaximized());
  EXPECT_EQ(mdi->subWindowList(QMdiArea::StackingOrder).last(), pastas);
}

TEST_F(ShellPrincipal, BarraDeEstadoMostraALigacao) {
  LigacaoBD().setServidor("db.local");
  LigacaoBD().setBasedados("escritorio");
  LigacaoBD().setPorta("3307");
  LigacaoBD().setCaminhoCentral("\\\\ficheiros\\tabrivo");
  frmPrincipal principal({}, &interacao);
  QLabel* tool5 = Controlo<QLabel>(principal, "Tool5");
  // Values are inserted as they are, with no trimming or escaping, after each "Servidor:",
  // "Basedados:", "Porta:" and "Central:" tag.
  EXPECT_EQ(tool5->text(),
            "Servidor:db.local Basedados:escritorio Porta:3307 Central:\\\\ficheiros\\tabrivo");

  LigacaoBD().setServidor("");
  LigacaoBD().setPorta("");
  // Refreshed by hand after the settings change; with empty server and port each tag is followed
  // directly by the space before the next tag.
  principal.ActualizaStatusbar();
  EXPECT_EQ(tool5->text(), "Servidor: Basedados:escritorio Porta: Central:\\\\ficheiros\\tabrivo");
}

// The login is not the frame's own window: it only gets the close request, which it
// refuses here without stopping the frame.
TEST_F(ShellPrincipal, FecharFechaAsJanelasPelaOrdemENuncaCancela) {
  Diario diario;
  // A window outside the frame, with no parent, named frmLogin and refusing to close.
  JanelaTeste login("frmLogin", diario, nullptr);
  login.setObjectName("frmLogin");
  login.recusaFechar = true;
  frmPrincipal principal({}, &interacao);
  principal.show();
  // All five are modal in the table above, so each is rejected at once and stays a hidden child of
  // the frame.
  for (const char* f :
       {"ReporCopia", "MudarPassword", "EfectuarCopia", "CriarUtilizador", "JuntaProcessos"}) {
    RegistarTeste(principal, f, diario);
    principal.DespacharFerramenta(f);
  }

  // close succeeds although frmLogin ignored its close event.
  EXPECT_TRUE(principal.close());
  // Checked as an exact list, so both the order and which windows receive a close event are fixed
  // here; frmLogin appears although it is not a child of the frame.
  EXPECT_EQ(diario.idas,
            QStringList({"CriarUtilizador", "EfectuarCopia", "frmLogin", "MudarPassword", "ReporCopia"}));
  EXPECT_FALSE(principal.isVisible());
}

}  // namespace
}  // namespace tabrivo::teste
