// The client compaction window, offscreen, against the test server and a real folder tree.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/clsLigacaoBD.h"
#include "juntar_apoio.h"
#include "maintenance/frmCompactarClientes.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"

namespace tabrivo::teste {
namespace {

// Points the global LigacaoBD at the test server for each test and restores the previous value in
// TearDown, so the window's own connection reaches the test database.
class CompactarJanela : public JuntarTeste {
 protected:
  void SetUp() override {
    JuntarTeste::SetUp();
    if (HasFatalFailure()) return;
    anterior_ = LigacaoBD();
    LigacaoBD() = definicoes;
  }
  void TearDown() override {
    LigacaoBD() = anterior_;
    JuntarTeste::TearDown();
  }

  // The texts of all items, in combo order.
  static QStringList Itens(const QComboBox* combo) {
    QStringList r;
    for (int i = 0; i < combo->count(); ++i) r << combo->itemText(i);
    return r;
  }

  // Given to each window; it records questions and messages and hands out the canned answers in
  // order.
  InteracaoTeste interacao;

 private:
  clsLigacaoBD anterior_;
};

TEST_F(CompactarJanela, ControlosELegendas) {
  frmCompactarClientes janela(&interacao);
  janela.Init();
  EXPECT_EQ(janela.windowTitle(), QStringLiteral("Compactação de Clientes e Processos"));
  EXPECT_EQ(Controlo<QLabel>(janela, "Label1")->text(),
            QStringLiteral("Este utilitário efectua a compactação dos processos e clientes."));
  const struct {
    const char* etiqueta;
    const char* texto;
    const char* combo;
    const char* tabela;
  } linhas[] = {
      {"Label2", "Campo da tabela de clientes onde vai guardar o código antigo:", "cbCampoCliente",
       "clientes"},
      {"Label3", "Campo da tabela de processos onde vai guardar o código antigo:", "cbCampoProcesso",
       "processos"},
  };
  // Each label is the buddy of its combo, and the combo lists "<Escolher>" followed by the table's
  // columns as ListarCampos returns them.
  for (const auto& l : linhas) {
    SCOPED_TRACE(l.combo);
    auto* etiqueta = Controlo<QLabel>(janela, l.etiqueta);
    auto* combo = Controlo<QComboBox>(janela, l.combo);
    EXPECT_EQ(etiqueta->text(), QString::fromUtf8(l.texto));
    EXPECT_EQ(etiqueta->buddy(), combo);
    // The table's columns after "<Escolher>", campo6 chosen.
    EXPECT_EQ(Itens(combo),
              QStringList{QStringLiteral("<Escolher>")} + ListarCampos(ligacao, QString::fromUtf8(l.tabela)));
    EXPECT_EQ(combo->currentText(), QStringLiteral("campo6"));
  }
  auto* junta = Controlo<QComboBox>(janela, "cbJuntaClientes");
  EXPECT_EQ(Itens(junta), (QStringList{QStringLiteral("Não Junta Clientes com o mesmo Nome"),
                                       QStringLiteral("Junta clientes com o mesmo nome na primeira ficha"),
                                       QStringLiteral("Junta clientes com o mesmo nome na última ficha")}));
  // Index 0: clients with the same name are not merged by default.
  EXPECT_EQ(junta->currentIndex(), 0);
  EXPECT_EQ(Controlo<QCheckBox>(janela, "chkPastas")->text(), QStringLiteral("Move pastas"));
  EXPECT_FALSE(Controlo<QCheckBox>(janela, "chkPastas")->isChecked());
  EXPECT_EQ(Controlo<QListWidget>(janela, "List1")->count(), 0);
  const std::pair<const char*, const char*> botoes[] = {
      {"Command2", "Confirmar"}, {"Command1", "Sair"}, {"Command3", "Abrir"}};
  for (const auto& [nome, texto] : botoes)
    EXPECT_EQ(Controlo<QPushButton>(janela, nome)->text(), QString::fromUtf8(texto));

  // "Abrir" does nothing, so it is not offered; without a campo6 nothing is chosen.
  EXPECT_FALSE(Controlo<QPushButton>(janela, "Command3")->isVisibleTo(&janela));
  // A click on the hidden button must still show no message and write nothing, so clientes stays
  // empty.
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command3"), Qt::LeftButton);
  EXPECT_TRUE(interacao.mensagens.isEmpty());
  EXPECT_EQ(Linhas(QStringLiteral("select count(*) from clientes")), QStringList{"0"});
  // With campo6 gone from processos, running Init again leaves that combo on "<Escolher>", while
  // the client combo keeps campo6.
  Executar(ligacao, QStringLiteral("alter table processos drop column campo6"));
  janela.Init();
  EXPECT_EQ(Controlo<QComboBox>(janela, "cbCampoProcesso")->currentIndex(), 0);
  EXPECT_EQ(Controlo<QComboBox>(janela, "cbCampoCliente")->currentText(), QStringLiteral("campo6"));
}

// A run from the window: backup, the gap closed with the folders moved and the old client
// code kept, the progress listed, the end announced; an interrupted plan is asked about.
TEST_F(CompactarJanela, ConfirmarCompactaComPastasEAvisaNoFim) {
  // Clients 00001 and 00003 leave a single gap; 00003's process 00003.0004 has a folder to move.
  Cliente(QStringLiteral("00001"));
  Cliente(QStringLiteral("00003"));
  Processos(QStringLiteral("00001"), {"00001.0001"});
  Processos(QStringLiteral("00003"), {"00003.0004"});
  PastaProcesso(QStringLiteral("00003"), QStringLiteral("00003.0004"));

  frmCompactarClientes janela(&interacao);
  janela.Init();
  janela.show();
  // Folders moved, the old codes into campo6 (chosen by default).
  Controlo<QCheckBox>(janela, "chkPastas")->click();
  ASSERT_TRUE(Controlo<QCheckBox>(janela, "chkPastas")->isChecked());
  // First what would change, as --simular lists it; "Não" changes nothing.
  interacao.respostas = {Resposta::Nao};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  ASSERT_EQ(interacao.perguntas.size(), 1);
  EXPECT_TRUE(interacao.perguntas[0].startsWith(
      QStringLiteral("Clientes no plano: 2\nClientes que mudam de código: 1\n")))
      << interacao.perguntas[0].toStdString();
  EXPECT_TRUE(interacao.perguntas[0].contains(QStringLiteral("cliente 00003 -> 00002")))
      << interacao.perguntas[0].toStdString();
  EXPECT_TRUE(interacao.perguntas[0].endsWith(QStringLiteral("Confirma a compactação?")));
  EXPECT_TRUE(interacao.mensagens.isEmpty());
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00001", "00003"}));
  EXPECT_TRUE(QDir(pasta->path()).entryList({QStringLiteral("*.sql")}).isEmpty());

  interacao.perguntas.clear();
  // Answering Yes: one question, only the end message, one backup; 00003 becomes 00002 with its
  // old code in campo6, process 00003.0004 becomes 00002.0001 and its folder moves.
  interacao.respostas = {Resposta::Sim};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);

  EXPECT_EQ(interacao.perguntas.size(), 1) << interacao.perguntas.join('\n').toStdString();
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Processamento terminado.")});
  EXPECT_EQ(QDir(pasta->path()).entryList({QStringLiteral("*.sql")}).size(), 1);
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente, campo6 from clientes order by 1")),
            (QStringList{"00001|NULL", "00002|00003"}));
  EXPECT_EQ(Linhas(QStringLiteral("select codprocesso, codcliente, campo6 from processos order by 1")),
            (QStringList{"00001.0001|00001|NULL", "00002.0001|00002|00003.0004"}));
  EXPECT_EQ(Conteudo(raiz + QStringLiteral("/00002/00002.0001/doc.txt")), QStringLiteral("00003.0004"));
  EXPECT_FALSE(QDir(raiz + QStringLiteral("/00003/00003.0004")).exists());
  // Lets pending events run so the progress lines reach the list before it is read.
  QApplication::processEvents();
  auto* lista = Controlo<QListWidget>(janela, "List1");
  QStringList listadas;
  for (int i = 0; i < lista->count(); ++i) listadas << lista->item(i)->text();
  EXPECT_TRUE(listadas.contains(QStringLiteral("Vai mover os processos do cliente 00003")))
      << listadas.join('\n').toStdString();

  // A plan left by an interrupted run: the question comes from the window's Interacao,
  // No plans again over the compacted codes and changes nothing.
  Executar(ligacao, QStringLiteral("create table tmp_compactar_clientes (codcliente1 varchar(50) default '', "
                                   "codcliente2 varchar(50) default '', convertido int default 0)"));
  interacao.mensagens.clear();
  interacao.perguntas.clear();
  // The answers are used in order; the second question asks about continuing and is answered No,
  // so the codes stay 00001 and 00002.
  interacao.respostas = {Resposta::Sim, Resposta::Nao};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  ASSERT_EQ(interacao.perguntas.size(), 2);
  EXPECT_EQ(interacao.perguntas[1], QStringLiteral("Deseja continuar a compactação anterior?"));
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Processamento terminado.")});
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes order by 1")),
            (QStringList{"00001", "00002"}));
}

// An error of the run is shown with its description.
TEST_F(CompactarJanela, ErroMostradoComASuaDescricao) {
  Cliente(QStringLiteral("00002"));
  // The trigger makes every update of clientes fail with its own message; the window must show
  // exactly one message containing it, and the client must still hold 00002.
  Executar(ligacao, QStringLiteral("create trigger falhar before update on clientes for each row "
                                   "signal sqlstate '45000' set message_text = 'disco cheio'"));
  frmCompactarClientes janela(&interacao);
  janela.Init();
  janela.show();
  interacao.respostas = {Resposta::Sim};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 1) << interacao.Textos().join('\n').toStdString();
  EXPECT_TRUE(interacao.mensagens[0].texto.contains(QStringLiteral("disco cheio")))
      << interacao.mensagens[0].texto.toStdString();
  EXPECT_EQ(Linhas(QStringLiteral("select codcliente from clientes")), QStringList{"00002"});
}

// The frame's command creates the window, runs its Init and shows it modal; "Sair" closes it.
TEST_F(CompactarJanela, AbertaPeloMenuModal) {
  // The frame gets this test's Interacao and the console windows are registered, so
  // DespacharFerramenta can open the tool.
  frmPrincipal principal({}, &interacao);
  RegistarJanelasConsola(principal);
  bool modal = false;
  QString campo;
  // A zero-delay timer fires inside the modal loop opened below, reads the window's state and
  // clicks Sair. If no such window exists, it closes whatever modal widget is open so the test
  // cannot hang.
  QTimer::singleShot(0, &principal, [&] {
    auto* janela = principal.findChild<frmCompactarClientes*>();
    if (!janela) {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    modal = janela->isModal() && janela->isVisible();
    campo = Controlo<QComboBox>(*janela, "cbCampoCliente")->currentText();
    QTest::mouseClick(Controlo<QPushButton>(*janela, "Command1"), Qt::LeftButton);
  });
  // Returns only after the modal window has been closed.
  principal.DespacharFerramenta(QStringLiteral("CompactarClientes"));
  EXPECT_TRUE(modal);
  EXPECT_EQ(campo, QStringLiteral("campo6"));
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste
