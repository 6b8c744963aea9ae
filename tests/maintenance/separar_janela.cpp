// The split window, offscreen, against the test server and a real folder tree.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "maintenance/frmSepararBDs.h"
#include "separar_apoio.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/Janelas.h"

namespace tabrivo::teste::separar {
namespace {

// Drives the split window offscreen against the test server and a real folder tree. For each test
// the fixture swaps the global connection settings for the test installation's definicoes and puts
// the earlier ones back afterwards. Janela builds an initialised, shown window with the new name,
// the destination and the chosen managers filled in. The tests check the captions and defaults, a
// preview followed by a confirmed run, the refusal of the process-responsible option, and the
// modal opening from the main window's menu. Managers are picked by the name stored in each list
// item's UserRole data, not by the shown text.
class SepararJanela : public SepararTeste {
 protected:
  void SetUp() override {
    SepararTeste::SetUp();
    // When the base set-up has already failed fatally, the global settings are left as they are.
    if (HasFatalFailure()) return;
    // The previous value is kept in anterior_ so TearDown can restore it, and the settings swapped
    // in here do not outlive the test.
    anterior_ = LigacaoBD();
    LigacaoBD() = definicoes;
  }
  void TearDown() override {
    // The settings are restored first, undoing SetUp in reverse order before the base fixture
    // tears down.
    LigacaoBD() = anterior_;
    SepararTeste::TearDown();
  }

  // The window after Init, destination typed, the managers chosen by name.
  std::unique_ptr<frmSepararBDs> Janela(const QStringList& gestores) {
    auto janela = std::make_unique<frmSepararBDs>(&interacao);
    // Init runs before any control is looked up, as in every test of this file.
    janela->Init();
    janela->show();
    auto* nome = Controlo<QLineEdit>(*janela, "txtNome");
    nome->setText(nova);
    Controlo<QLineEdit>(*janela, "txtCaminhoDestino")->setText(destino);
    auto* lista = Controlo<QListWidget>(*janela, "lstResponsaveis");
    // Items are matched on the UserRole name because the shown text carries a trailing hyphen: the
    // item shown as "Ana-" holds "Ana".
    for (int i = 0; i < lista->count(); ++i)
      if (gestores.contains(lista->item(i)->data(Qt::UserRole).toString())) lista->item(i)->setSelected(true);
    return janela;
  }

 private:
  clsLigacaoBD anterior_;
};

TEST_F(SepararJanela, ControlosELegendas) {
  {
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    // The name goes into outrasBd, the fixture's list of other databases, before it is created.
    // With tabrivomy2 taken, the name proposed in txtNome is expected to be tabrivomy3, as checked
    // at the end of this test.
    outrasBd << QStringLiteral("tabrivomy2");
    Executar(servidor, QStringLiteral("create database if not exists tabrivomy2"));
  }
  frmSepararBDs janela(&interacao);
  janela.Init();
  EXPECT_EQ(janela.windowTitle(), QStringLiteral("Separação de documentos"));
  EXPECT_TRUE(Controlo<QLabel>(janela, "Label1")->text().startsWith(
      QStringLiteral("Este utilitário permite a separação das bases de dados com base no gestor do cliente")));
  EXPECT_EQ(Controlo<QGroupBox>(janela, "Frame2")->title(), QStringLiteral("Opções"));
  EXPECT_EQ(Controlo<QGroupBox>(janela, "Frame1")->title(), QStringLiteral("Responsáveis a extrair:"));
  const std::pair<const char*, const char*> caixas[] = {{"chkSepDocumentos", "Efectuar Separação documentos"},
                                                        {"chkSepInformacao", "Efectuar Separação de Informação"}};
  // Both option boxes must carry their caption and start checked.
  for (const auto& [n, t] : caixas) {
    EXPECT_EQ(Controlo<QCheckBox>(janela, n)->text(), QString::fromUtf8(t));
    EXPECT_TRUE(Controlo<QCheckBox>(janela, n)->isChecked());
  }
  EXPECT_TRUE(Controlo<QRadioButton>(janela, "OptTipoSeparacao_0")->isChecked());
  EXPECT_EQ(Controlo<QRadioButton>(janela, "OptTipoSeparacao_1")->text(),
            QStringLiteral("Separação baseada no Responsável do Processo"));
  const std::pair<const char*, const char*> etiquetas[] = {{"Label3", "Nova base de dados (ex. tabrivomy2):"},
                                                           {"Label4", "Directoria de documentos (Destino):"},
                                                           {"Label5", "Directoria de documentos (original):"}};
  for (const auto& [n, t] : etiquetas) EXPECT_EQ(Controlo<QLabel>(janela, n)->text(), QString::fromUtf8(t));
  const std::pair<const char*, const char*> botoes[] = {
      {"Command1", "Sair"}, {"Command2", "..."}, {"Command3", "Confirmar"}, {"cmdSimular", "Simular"}};
  for (const auto& [n, t] : botoes) EXPECT_EQ(Controlo<QPushButton>(janela, n)->text(), QString::fromUtf8(t));
  // The managers with "-" after the name, the name kept whole; the first free name proposed.
  auto* lista = Controlo<QListWidget>(janela, "lstResponsaveis");
  QStringList itens, nomes;
  // The comma operator appends to both lists in one statement for each item, so itens and nomes
  // keep the same order.
  for (int i = 0; i < lista->count(); ++i) itens << lista->item(i)->text(), nomes << lista->item(i)->data(Qt::UserRole).toString();
  EXPECT_EQ(itens, (QStringList{"Ana-", "Bruno-Silva-", "Carla-", "O'Neil-"}));
  EXPECT_EQ(nomes, (QStringList{kAna, kBruno, kCarla, kOneil}));
  EXPECT_EQ(lista->selectionMode(), QAbstractItemView::MultiSelection);
  // The original path is the central path joined with backslashes, as the window shows it on every
  // platform.
  EXPECT_EQ(Controlo<QLabel>(janela, "lblCaminho")->text(), definicoes.CaminhoCentral() + "\\documentos\\pendentes");
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtNome")->text(), QStringLiteral("tabrivomy3"));
  EXPECT_LE(janela.sizeHint().height(), 700);
}

TEST_F(SepararJanela, SimularDepoisConfirmar) {
  auto janela = Janela({kBruno});
  // A preview must ask nothing and create no database. Its text lists each table with
  // tab-separated figures and each folder move as "source -> destination".
  QTest::mouseClick(Controlo<QPushButton>(*janela, "cmdSimular"), Qt::LeftButton);
  EXPECT_TRUE(interacao.perguntas.isEmpty());
  EXPECT_FALSE(ExisteBaseDados(ligacao, nova));
  const QString texto = Controlo<QPlainTextEdit>(*janela, "txtSimulacao")->toPlainText();
  EXPECT_TRUE(texto.contains(QStringLiteral("clientes\t1\t5"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("Pasta: ") + raiz + "/00003 -> " + destino + "/00003")) << texto.toStdString();

  interacao.respostas = {Resposta::Sim};
  // Confirming asks exactly one question, answered Sim. The new database then holds only 00003,
  // the client whose gestor is Bruno-Silva, and that client's folder has left the source root.
  QTest::mouseClick(Controlo<QPushButton>(*janela, "Command3"), Qt::LeftButton);
  EXPECT_EQ(interacao.perguntas, QStringList{kConfirmar});
  EXPECT_EQ(interacao.Textos(), QStringList{kTerminado});
  Ligacao l = AbrirLigacao(DefinicoesServidor(nova));
  EXPECT_EQ(LinhasConsulta(l, QStringLiteral("select codcliente from clientes")), QStringList{"00003"});
  EXPECT_TRUE(QFileInfo::exists(destino + "/00003/GERAL/geral.txt"));
  EXPECT_FALSE(QFileInfo::exists(raiz + "/00003"));
}

TEST_F(SepararJanela, ResponsavelDoProcessoRecusado) {
  auto janela = Janela({kAna});
  // Ana is a valid choice, so the refusal can come only from the process-responsible option. Only
  // its message appears and no database is created.
  Controlo<QRadioButton>(*janela, "OptTipoSeparacao_1")->click();
  QTest::mouseClick(Controlo<QPushButton>(*janela, "Command3"), Qt::LeftButton);
  EXPECT_EQ(interacao.Textos(), QStringList{kPorResponsavel});
  EXPECT_FALSE(ExisteBaseDados(ligacao, nova));
}

TEST_F(SepararJanela, AbertaPeloMenuModal) {
  frmPrincipal principal({}, &interacao);
  RegistarJanelasConsola(principal);
  EXPECT_TRUE(Controlo<QAction>(principal, "Separar")->isEnabled());
  bool modal = false;
  int gestores = 0;
  // The window opens modally, so DespacharFerramenta does not return until it closes. The
  // zero-delay timer runs inside that modal loop, records whether the window is modal and visible
  // and how many managers it lists, and clicks Sair to end it. If no split window is found, any
  // other modal widget is closed so the test cannot hang.
  QTimer::singleShot(0, &principal, [&] {
    auto* janela = principal.findChild<frmSepararBDs*>();
    if (!janela) {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    modal = janela->isModal() && janela->isVisible();
    gestores = Controlo<QListWidget>(*janela, "lstResponsaveis")->count();
    QTest::mouseClick(Controlo<QPushButton>(*janela, "Command1"), Qt::LeftButton);
  });
  principal.DespacharFerramenta(QStringLiteral("Separar"));
  EXPECT_TRUE(modal);
  EXPECT_EQ(gestores, 4);
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste::separar
