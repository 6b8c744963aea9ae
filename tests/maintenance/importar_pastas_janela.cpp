// The folder import window, offscreen, against the test server and real folders.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "foundation/clsLigacaoBD.h"
#include <functional>

#include "importar_pastas_apoio.h"
#include "maintenance/frmImpProcessos.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/Janelas.h"

namespace tabrivo::teste {
namespace {

class ImportarPastasJanela : public ImportarPastasTeste {
 protected:
  // Returns early when the base fixture failed fatally, so `definicoes` is never installed;
  // otherwise it saves the current global connection definitions and replaces them with the test
  // ones, so the window's own queries reach the test server.
  void SetUp() override {
    ImportarPastasTeste::SetUp();
    if (HasFatalFailure()) return;
    anterior_ = LigacaoBD();
    LigacaoBD() = definicoes;
  }
  // Restores the saved definitions before the base teardown runs, so later tests start from the
  // connection that was in place before this one.
  void TearDown() override {
    LigacaoBD() = anterior_;
    ImportarPastasTeste::TearDown();
  }

  // Collects every item's text in index order, so a comparison checks both the items and their
  // order.
  static QStringList Itens(const QComboBox* combo) {
    QStringList r;
    for (int i = 0; i < combo->count(); ++i) r << combo->itemText(i);
    return r;
  }

  // `findText` gives -1 for an absent text, and `setCurrentIndex(-1)` clears the selection, so a
  // wrong text fails the assertion with an empty current text. The `ASSERT` leaves only this
  // helper; the calling test goes on.
  static void Escolher(const QWidget& janela, const char* combo, const QString& texto) {
    auto* c = Controlo<QComboBox>(janela, combo);
    c->setCurrentIndex(c->findText(texto));
    ASSERT_EQ(c->currentText(), texto);
  }

  // "Command3" is the button captioned "Processar".
  static void Processar(const QWidget& janela) {
    QTest::mouseClick(Controlo<QPushButton>(janela, "Command3"), Qt::LeftButton);
  }

 private:
  // The connection definitions in force before `SetUp`, put back by `TearDown`.
  clsLigacaoBD anterior_;
};

TEST_F(ImportarPastasJanela, ControlosLegendasEValoresIniciais) {
  // An existing client 00041 makes the suggested start number one above it, "00042", checked
  // further down.
  Executar(ligacao, QStringLiteral("insert into clientes (codcliente, nome) values ('00041', 'X')"));
  frmImpProcessos janela(&interacao);
  janela.Init();
  EXPECT_EQ(janela.windowTitle(), QStringLiteral("Importar processos a partir das pastas"));
  EXPECT_EQ(Controlo<QGroupBox>(janela, "Frame1")->title(), QStringLiteral("Importação de Processos"));
  const std::pair<const char*, const char*> etiquetas[] = {
      {"Label1", "Pasta de Origem:"},
      {"Label2", "Nome do Advogado:"},
      {"Label3", "Departamento:"},
      {"Label4", "Gestor:"},
      {"Label5", "Taxa de Iva em vigor:"},
      {"Label6", "Tipo de Cliente:"},
      {"Label7", "Ficheiros Soltos:"},
      {"Label8", "Guardar o nome das pastas do segundo nível como parte contrária?"},
      {"Label9", "Iniciar importação no cliente:"},
      {"Label10", "Guardar caminho antigo (Clientes):"},
      {"Label11", "Guardar caminho antigo (Processos):"},
      {"Label13", "Pasta Documentos Pendentes:"},
  };
  for (const auto& [nome, texto] : etiquetas) EXPECT_EQ(Controlo<QLabel>(janela, nome)->text(), QString::fromUtf8(texto));
  // The expected items of each combo, in order, with the initial choice. That choice is the
  // placeholder for most combos, "23" for the IVA rate, and the second item, "Colectivo", for the
  // client type.
  const struct {
    const char* combo;
    QStringList itens;
    const char* escolhido;
  } combos[] = {
      {"cbResponsavel", {"<Escolher>", "Ana", "Rui"}, "<Escolher>"},
      {"cbDepartamento", {"<Escolher>", "Civil", "Laboral"}, "<Escolher>"},
      {"cbGestor", {"<Escolher>", "Ana", "Rui"}, "<Escolher>"},
      {"cbIva", {"<Escolher>", "23", "6"}, "23"},
      {"cbTipoCliente", {"Singular", "Colectivo"}, "Colectivo"},
      {"cbFicheirosSoltos", {"Agarrar ao Cliente", "Criar Processo Novo"}, "Agarrar ao Cliente"},
      {"cbParteContraria", {"Sim", "Não"}, "Sim"},
  };
  for (const auto& c : combos) {
    // Names the combo in any failure reported inside this iteration.
    SCOPED_TRACE(c.combo);
    EXPECT_EQ(Itens(Controlo<QComboBox>(janela, c.combo)), c.itens);
    EXPECT_EQ(Controlo<QComboBox>(janela, c.combo)->currentText(), QString::fromUtf8(c.escolhido));
  }
  // Each field combo lists the table's columns, read from the test server, after "<Não guardar>".
  // That first item is selected at start.
  for (const auto& [combo, tabela] : {std::pair{"cbCamposClientes", "clientes"}, std::pair{"cbCamposProcessos", "processos"}}) {
    QStringList colunas = ListarCampos(ligacao, QString::fromLatin1(tabela));
    // Sorted without regard to case to match the window's order: "abc" comes before "Campo".
    std::sort(colunas.begin(), colunas.end(), [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(Itens(Controlo<QComboBox>(janela, combo)), QStringList{QStringLiteral("<Não guardar>")} + colunas);
    EXPECT_EQ(Controlo<QComboBox>(janela, combo)->currentIndex(), 0);
  }
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtPastaOrigem")->text(), QString());
  // Five digits, one above the highest existing code 00041.
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtClienteInicial")->text(), QStringLiteral("00042"));
  // The pending-documents folder is shown with literal backslashes after the temporary folder's
  // path, whatever the platform's separator.
  EXPECT_EQ(Controlo<QLabel>(janela, "lblDocumentos")->text(), pasta->path() + QStringLiteral("\\documentos\\pendentes"));
  const std::pair<const char*, const char*> caixas[] = {
      {"chkInsolvencias", "Junta todas as pastas e documentos de um cliente num único processo (ex.: Insolvências)"},
      {"chkNãoCopiaDocumentos", "Cria apenas as fichas dos clientes e dos processos, não copia os documentos"},
      {"chkNaoCriaProcessos", "Em vez de criar processos, anexa todos os documentos ao cliente"},
  };
  for (const auto& [nome, texto] : caixas) {
    auto* c = janela.findChild<QCheckBox*>(QString::fromUtf8(nome));
    // Stops the test with the box's name when it is missing, before `c` is dereferenced.
    ASSERT_NE(c, nullptr) << nome;
    EXPECT_EQ(c->text(), QString::fromUtf8(texto));
    EXPECT_FALSE(c->isChecked());
  }
  const std::pair<const char*, const char*> botoes[] = {
      {"Command1", "..."}, {"Command3", "Processar"}, {"Command2", "Sair"}, {"cmdSimular", "Simular"}};
  for (const auto& [nome, texto] : botoes) EXPECT_EQ(Controlo<QPushButton>(janela, nome)->text(), QString::fromUtf8(texto));
  // A sensible size on a small screen.
  EXPECT_LE(janela.sizeHint().width(), 1000);
  EXPECT_LE(janela.sizeHint().height(), 700);

  // At most one of the two modes; the copy check combines with either.
  auto* insolvencias = Controlo<QCheckBox>(janela, "chkInsolvencias");
  auto* semProcessos = Controlo<QCheckBox>(janela, "chkNaoCriaProcessos");
  auto* semCopia = janela.findChild<QCheckBox*>(QStringLiteral("chkNãoCopiaDocumentos"));
  // Trace: "no processes" on, then "no copy" on, then "insolvencies" on turns "no processes" off
  // and leaves "no copy" on. Next, "no processes" on turns "insolvencies" off.
  semProcessos->click();
  semCopia->click();
  insolvencias->click();
  EXPECT_TRUE(insolvencias->isChecked());
  EXPECT_FALSE(semProcessos->isChecked());
  EXPECT_TRUE(semCopia->isChecked());
  semProcessos->click();
  EXPECT_FALSE(insolvencias->isChecked());
  EXPECT_TRUE(semProcessos->isChecked());
  EXPECT_TRUE(semCopia->isChecked());
}

// "Processar" checks in order, each failing check with its message and nothing done.
TEST_F(ImportarPastasJanela, VerificacoesPorOrdem) {
  // The tree made here is what the simulation below reports as 2 clients, 4 processes and 5 files.
  ArvoreAB();
  frmImpProcessos janela(&interacao);
  janela.Init();
  janela.show();
  auto* origemTxt = Controlo<QLineEdit>(janela, "txtPastaOrigem");
  // The steps build on each other in the same window. Each one supplies what the previous click
  // rejected, so the expected message is the next check in order. The third step pads the origin
  // with spaces and still passes the existence check, so the path is trimmed before it is checked.
  const struct {
    std::function<void()> passo;
    const char* mensagem;
  } passos[] = {
      {[] {}, "Indique a pasta de origem"},
      {[&] { origemTxt->setText(origem + QStringLiteral("/nada")); }, "Pasta de Origem inexistente"},
      {[&] { origemTxt->setText(QStringLiteral("  ") + origem + QStringLiteral(" ")); }, "Responsável não indicado"},
      {[&] { Escolher(janela, "cbResponsavel", QStringLiteral("Ana")); }, "Departamento não indicado"},
      {[&] { Escolher(janela, "cbDepartamento", QStringLiteral("Civil")); }, "Gestor não indicado"},
  };
  for (const auto& p : passos) {
    // Cleared for each step so the comparison sees only the messages of this one click.
    interacao.mensagens.clear();
    p.passo();
    Processar(janela);
    EXPECT_EQ(interacao.Textos(), QStringList{QString::fromUtf8(p.mensagem)});
  }
  // No rejected click left a client record or a document folder behind.
  EXPECT_TRUE(Clientes().isEmpty());
  EXPECT_TRUE(Arvore(raiz).isEmpty());

  // "Simular" shows the plan and changes nothing.
  Escolher(janela, "cbGestor", QStringLiteral("Rui"));
  interacao.mensagens.clear();
  QTest::mouseClick(Controlo<QPushButton>(janela, "cmdSimular"), Qt::LeftButton);
  // Checked as a fatal assertion so that `mensagens[0]` below always exists.
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(interacao.mensagens[0].texto.startsWith(
      QStringLiteral("Clientes a criar: 2 (00001 a 00002)\nProcessos a criar: 4\nFicheiros a copiar: 5")))
      << interacao.mensagens[0].texto.toStdString();
  EXPECT_TRUE(Clientes().isEmpty());
  EXPECT_TRUE(Arvore(raiz).isEmpty());
}

// A run from the window with its choices: the records, the old paths, the documents.
TEST_F(ImportarPastasJanela, ProcessarImportaComAsEscolhas) {
  ArvoreAB();
  frmImpProcessos janela(&interacao);
  janela.Init();
  janela.show();
  Controlo<QLineEdit>(janela, "txtPastaOrigem")->setText(origem);
  Escolher(janela, "cbResponsavel", QStringLiteral("Ana"));
  Escolher(janela, "cbDepartamento", QStringLiteral("Laboral"));
  Escolher(janela, "cbGestor", QStringLiteral("Rui"));
  Escolher(janela, "cbIva", QStringLiteral("6"));
  Escolher(janela, "cbTipoCliente", QStringLiteral("Singular"));
  Escolher(janela, "cbFicheirosSoltos", QStringLiteral("Criar Processo Novo"));
  Escolher(janela, "cbParteContraria", QStringLiteral("Não"));
  Escolher(janela, "cbCamposClientes", QStringLiteral("campo3"));
  Escolher(janela, "cbCamposProcessos", QStringLiteral("campo4"));
  // A start number of 00100 gives the two clients the codes 00100 and 00101.
  Controlo<QLineEdit>(janela, "txtClienteInicial")->setText(QStringLiteral("00100"));
  Processar(janela);
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Processamento terminado")});
  // Old paths are stored with native separators, and the client's old folder goes to `campo3`.
  const QString a = QDir::toNativeSeparators(origem + QStringLiteral("/A"));
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, nome, gestor, iva, tipocliente, campo3 from clientes order by 1")),
            (QStringList{QStringLiteral("00100|A|Rui|6|S|") + a,
                         QStringLiteral("00101|B|Rui|6|S|") + QDir::toNativeSeparators(origem + QStringLiteral("/B"))}));
  // With "Criar Processo Novo" the loose-file process "Diversos" is numbered first and has a NULL
  // `campo4`. The other processes store their client's folder path, not their own. "Não" leaves
  // `contraria` empty.
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, natureza, contraria, responsavel, departamento, iva, campo4 "
                                  "from processos where codcliente = '00100' order by 1")),
            (QStringList{QStringLiteral("00100.001|Diversos||Ana|Laboral|6|NULL"),
                         QStringLiteral("00100.002|||Ana|Laboral|6|") + a,
                         QStringLiteral("00100.003|||Ana|Laboral|6|") + a}));
  // The loose file of A is copied into the "Diversos" process folder.
  EXPECT_EQ(Ler(raiz + QStringLiteral("/00100/00100.001/solto A.txt")), "sA");

}

// An error of the run is shown with its description; what came before it stays.
TEST_F(ImportarPastasJanela, ErroMostradoComASuaDescricao) {
  ArvoreAB();
  // The trigger raises a user error with the text "disco cheio" on inserting the process whose
  // opposing party is "Outra 1". That happens while importing B, after A has been completed.
  Executar(ligacao, QStringLiteral("create trigger falhar before insert on processos for each row "
                                   "if new.contraria = 'Outra 1' then signal sqlstate '45000' set message_text = "
                                   "'disco cheio'; end if"));
  frmImpProcessos janela(&interacao);
  janela.Init();
  janela.show();
  Controlo<QLineEdit>(janela, "txtPastaOrigem")->setText(origem);
  Escolher(janela, "cbResponsavel", QStringLiteral("Ana"));
  Escolher(janela, "cbDepartamento", QStringLiteral("Civil"));
  Escolher(janela, "cbGestor", QStringLiteral("Rui"));
  Processar(janela);
  // On failure, prints every message shown so the extra ones can be seen.
  ASSERT_EQ(interacao.mensagens.size(), 1) << interacao.Textos().join('\n').toStdString();
  EXPECT_TRUE(interacao.mensagens[0].texto.contains(QStringLiteral("disco cheio")));
  // The message names both the database's reason and the origin folder that failed.
  EXPECT_TRUE(interacao.mensagens[0].texto.contains(origem + QStringLiteral("/B")));
  // A's client record stays, while B's folder under the documents root is absent.
  EXPECT_EQ(Clientes(), QStringList{"00001|A"});
  EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/00002")));
}

// The frame's command opens it as a child window, Init run; "Sair" closes it.
TEST_F(ImportarPastasJanela, AbertaPeloMenu) {
  frmPrincipal principal({}, &interacao);
  RegistarJanelasConsola(principal);
  principal.show();
  // The menu action is looked up by object name and must be enabled before it is triggered.
  auto* accao = Controlo<QAction>(principal, "IMPORTARPROCESSOS");
  EXPECT_TRUE(accao->isEnabled());
  accao->trigger();
  auto* janela = principal.findChild<frmImpProcessos*>();
  ASSERT_NE(janela, nullptr);
  EXPECT_TRUE(janela->isVisible());
  // Its parent being a `QMdiSubWindow` shows the window was opened as a child of the main frame.
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(janela->parentWidget()), nullptr);
  // The IVA combo holding "23" shows the window's combos were filled, as they are after `Init` in
  // the first test.
  EXPECT_EQ(Controlo<QComboBox>(*janela, "cbIva")->currentText(), QStringLiteral("23"));
  QTest::mouseClick(Controlo<QPushButton>(*janela, "Command2"), Qt::LeftButton);
  // Deletions posted by `deleteLater` are not run by `processEvents` alone. Sending the posted
  // `DeferredDelete` events runs them, so the search below no longer finds the window.
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(principal.findChild<frmImpProcessos*>(), nullptr);
  // Opening and closing the window shows no message at all.
  EXPECT_TRUE(interacao.mensagens.isEmpty()) << interacao.Textos().join('\n').toStdString();
}

}  // namespace
}  // namespace tabrivo::teste
