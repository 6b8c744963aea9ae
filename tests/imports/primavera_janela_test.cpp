// "Importação PRIMAVERA", offscreen, against the fixture source through the real ODBC driver.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "foundation/modGlobais.h"
#include "foundation/modIni.h"
#include "imports/frmImportacaoPrimavera.h"
#include "primavera_apoio.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"

namespace tabrivo::teste {
namespace {

// Window tests in which the global settings file is swapped for one in a temporary folder.
class JanelaPrimavera : public PrimaveraTeste {
 protected:
  void SetUp() override {
    PrimaveraTeste::SetUp();
    if (HasFatalFailure()) return;
    // The source's driver and port come from the settings file.
    ficheiroAnterior_ = FicheiroIni;
    FicheiroIni = pastaIni_.filePath(QStringLiteral("tabrivo.ini"));
    EscreverIni(FicheiroIni, QStringLiteral("PRIMAVERA"), QStringLiteral("Driver"), kDriverMariaDbOdbc);
    EscreverIni(FicheiroIni, QStringLiteral("PRIMAVERA"), QStringLiteral("Porta"), origem.porta);
  }
  void TearDown() override {
    // Restored before the base teardown drops the source database.
    FicheiroIni = ficheiroAnterior_;
    PrimaveraTeste::TearDown();
  }

  // Fills the connection fields and presses the test button; the outcome arrives as a message in
  // interacao.
  void Ligar(frmImportacaoPrimavera& janela, const QString& password) {
    Controlo<QLineEdit>(janela, "txtServidor")->setText(origem.servidor);
    Controlo<QLineEdit>(janela, "txtUtilizador")->setText(origem.utilizador);
    Controlo<QLineEdit>(janela, "txtxBaseDados")->setText(fonte);
    Controlo<QLineEdit>(janela, "txtPassword")->setText(password);
    QTest::mouseClick(Controlo<QPushButton>(janela, "cmdTestar"), Qt::LeftButton);
  }
  // The item texts, in list order.
  static QStringList Itens(const QListWidget* lista) {
    QStringList r;
    for (int i = 0; i < lista->count(); ++i) r << lista->item(i)->text();
    return r;
  }

  // Collects the window's messages and questions and supplies the answers placed in respostas.
  InteracaoTeste interacao;
  QTemporaryDir pastaIni_;
  QString ficheiroAnterior_;
};

TEST_F(JanelaPrimavera, PagesOpenOnlyAfterAConnection) {
  frmImportacaoPrimavera janela(&interacao);
  janela.Init(definicoes);
  EXPECT_EQ(janela.windowTitle(), "Importação PRIMAVERA");
  auto* tabs = Controlo<QTabWidget>(janela, "TabStrip1");
  QStringList titulos;
  for (int i = 0; i < tabs->count(); ++i) titulos << tabs->tabText(i);
  EXPECT_EQ(titulos, (QStringList{"Ligação", "Importar Clientes", "Importar Documentos",
                                  "Importar Documentos Liquidação"}));
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtClienteInicial")->text(), "00001");
  auto* campo = Controlo<QComboBox>(janela, "cbCampoClientes");
  // The first entry means the client code is not stored; the product columns follow it from index
  // 1.
  EXPECT_EQ(campo->currentText(), "<Não guardar>");
  EXPECT_GE(campo->findText(QStringLiteral("campo1")), 1);

  // A failed connection gives exactly one message carrying the server's error, and the three
  // import pages stay disabled.
  Ligar(janela, QStringLiteral("errada"));
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(interacao.mensagens[0].texto.startsWith(QStringLiteral("Ligação efectuada sem sucesso.\r\n\r\nErro:")));
  EXPECT_TRUE(interacao.mensagens[0].texto.contains(QLatin1String("Access denied")));
  for (const char* pagina : {"tabs1", "tabs2", "tabs3"}) EXPECT_FALSE(Controlo<QWidget>(janela, pagina)->isEnabled());

  // A good connection enables the pages and fills both lists from the source.
  Ligar(janela, origem.password);
  EXPECT_EQ(interacao.mensagens.last().texto, "Ligação efectuada com sucesso");
  for (const char* pagina : {"tabs1", "tabs2", "tabs3"}) EXPECT_TRUE(Controlo<QWidget>(janela, pagina)->isEnabled());
  auto* documentos = Controlo<QListWidget>(janela, "LstDocumentos");
  EXPECT_EQ(Itens(documentos), (QStringList{"FA ( Fatura) :2024", "NC ( Nota de Crédito) :2024", "TX ( Taxa) :2024",
                                            "VD ( Venda a Dinheiro) :2024"}));
  EXPECT_EQ(Itens(Controlo<QListWidget>(janela, "LstDocLiq")), QStringList{"RE ( Recibo) :2024"});
  // Command2 selects all four items.
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  EXPECT_EQ(documentos->selectedItems().size(), 4);
  documentos->item(0)->setSelected(false);
  // With three items selected, Command4 inverts the selection and leaves only the first item.
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command4"), Qt::LeftButton);
  EXPECT_EQ(documentos->selectedItems().size(), 1);
  // Command3 clears the selection.
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command3"), Qt::LeftButton);
  EXPECT_TRUE(documentos->selectedItems().isEmpty());
}

// The whole run from the window: the plan is shown and asked, then written on a worker.
TEST_F(JanelaPrimavera, ProcessarImportsTheChosenSteps) {
  frmImportacaoPrimavera janela(&interacao);
  janela.Init(definicoes);
  Ligar(janela, origem.password);
  Controlo<QCheckBox>(janela, "chkImportarClientes")->setChecked(true);
  Controlo<QComboBox>(janela, "cbCampoClientes")->setCurrentText(QStringLiteral("campo1"));
  Controlo<QCheckBox>(janela, "chkImportarDocumentos")->setChecked(true);
  Controlo<QListWidget>(janela, "LstDocumentos")->selectAll();
  Controlo<QCheckBox>(janela, "chkDocumentosLiquidacao")->setChecked(true);
  Controlo<QListWidget>(janela, "LstDocLiq")->selectAll();
  Controlo<QCheckBox>(janela, "chkPendentes")->setChecked(true);

  // Answering "Não" to the plan question leaves the product tables unwritten.
  interacao.respostas = {Resposta::Nao};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command5"), Qt::LeftButton);
  // The question carries the same plan text as the command-line simulation.
  ASSERT_EQ(interacao.perguntas.size(), 1);
  EXPECT_TRUE(interacao.perguntas[0].contains(QLatin1String("Clientes: 4 novos, 0 actualizados.")));
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"0"});

  interacao.respostas = {Resposta::Sim};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command5"), Qt::LeftButton);
  // These checks run right after the click, so the run has ended by the time the click returns.
  EXPECT_EQ(interacao.mensagens.last().texto, "Processamento Terminado");
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"4"});
  EXPECT_EQ(Linhas(QStringLiteral("select count(*), sum(pendente) from documentos")), QStringList{"7|60.00"});

  // Documents without an old-code column: the error, and nothing more is written.
  Controlo<QComboBox>(janela, "cbCampoClientes")->setCurrentIndex(0);
  // Counted first, so that exactly one new message can be required.
  const qsizetype antes = interacao.mensagens.size();
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command5"), Qt::LeftButton);
  // Only one message is added, the error, and clientes keeps its four rows.
  ASSERT_EQ(interacao.mensagens.size(), antes + 1);
  EXPECT_EQ(interacao.mensagens.last().texto, "Escolher campo para guardar o código do cliente");
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"4"});
}

// The main window's command opens it as a child window.
TEST_F(JanelaPrimavera, OpenedByItsCommand) {
  // LigacaoBD is global, so it is swapped for the test's settings and restored after the block.
  const clsLigacaoBD anterior = LigacaoBD();
  LigacaoBD() = definicoes;
  {
    // The block destroys the main window, and its child window with it, before the global is
    // restored.
    frmPrincipal principal({}, &interacao);
    principal.show();
    RegistarJanelasConsola(principal);
    auto* accao = Controlo<QAction>(principal, "ImportacaoPrimavera");
    EXPECT_TRUE(accao->isEnabled());
    // Triggering the action opens the window as a child of the main window, shown and not modal.
    accao->trigger();
    auto* janela = principal.findChild<frmImportacaoPrimavera*>();
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(janela->isModal());
  }
  LigacaoBD() = anterior;
  // No message was shown anywhere along the way.
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste
