// The window that moves processes between clients, offscreen, against the test server.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "juntar_apoio.h"
#include "maintenance/frmJuntarProcessos.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/BarraProgresso.h"
#include "support/InteracaoTeste.h"
#include "support/Janelas.h"

namespace tabrivo::teste {
namespace {

// Fixture for the window tests; interacao holds the messages and questions the window raises, and
// answers questions from the respostas queued by each test.
class JanelaJuntar : public JuntarTeste {
 protected:
  void SetUp() override {
    JuntarTeste::SetUp();
    // A fatal failure in the base SetUp leaves no usable server, so seeding stops here and gtest
    // skips the test body.
    if (HasFatalFailure()) return;
    // Client 00010 is seeded so that typed prefixes such as "0001" match two entries (00001 and
    // 00010), which the selection test depends on.
    for (const char* c : {"00001", "00002", "00010"}) Cliente(QString::fromLatin1(c));
    // Client 00001 gets three processes, 00010 gets one and 00002 gets none, which gives the "no
    // processes" summary.
    Processos(QStringLiteral("00001"), {"00001.0001", "00001.0002", "00001.0003"});
    Processos(QStringLiteral("00010"), {"00010.0001"});
    // Only 00001.0002 gets a folder, so a move of 0001 to 0002 reports one folder; later checks
    // expect doc.txt inside it, holding the process code.
    PastaProcesso(QStringLiteral("00001"), QStringLiteral("00001.0002"));
  }

  // Types texto over what the box held, and leaves it.
  static void Escrever(QLineEdit* caixa, const QString& texto) {
    // Focus plus selectAll makes the typed text replace the old contents instead of appending to
    // them.
    caixa->setFocus();
    caixa->selectAll();
    // keyClicks with an empty string types nothing, so an empty text is typed as Delete over the
    // selection to clear the box.
    if (texto.isEmpty())
      QTest::keyClick(caixa, Qt::Key_Delete);
    else
      QTest::keyClicks(caixa, texto);
    // Focus never leaves the box, so editingFinished is emitted by hand; the window updates its
    // combo and summaries from that signal.
    emit caixa->editingFinished();
  }

  // Finds the QLabel by object name through Controlo and returns its caption.
  QString Texto(const frmJuntarProcessos& janela, const char* etiqueta) {
    return Controlo<QLabel>(janela, etiqueta)->text();
  }

  InteracaoTeste interacao;
};

// Captions and controls are checked before Init; the combo contents are checked only after Init
// has read the clients from the server.
TEST_F(JanelaJuntar, ControlsAndCaptions) {
  frmJuntarProcessos janela(&interacao);
  EXPECT_EQ(janela.windowTitle(), "Juntar Processos");
  const std::pair<const char*, const char*> etiquetas[] = {
      {"Label1",
       "Este utilitário permite mover processos em bloco de um cliente para outro, incluindo documentos."},
      {"Label2", "Cliente Origem:"},
      {"Label3", "Cliente Destino:"},
      {"Label7", "Proc.Inicial (ex.:0001)"},
      {"Label8", "Proc.Final (ex.:0023Z)"},
      {"Label9", "Máscara (Ex.:%.10%)"},
      {"Label4", ""},
      {"Label5", ""},
      {"Label6", ""},
  };
  for (const auto& [nome, texto] : etiquetas)
    EXPECT_EQ(Texto(janela, nome), QString::fromUtf8(texto)) << nome;
  for (const char* nome : {"cod1", "cod2", "txtProcessoI", "txtProcessoF", "txtMascara"})
    EXPECT_NO_THROW(Controlo<QLineEdit>(janela, nome));
  EXPECT_EQ(Controlo<QPushButton>(janela, "Command2")->text(), "Processar");
  EXPECT_EQ(Controlo<QPushButton>(janela, "Command1")->text(), "Cancelar");

  janela.Init(definicoes);
  for (const char* nome : {"Combo1", "Combo2"}) {
    auto* combo = Controlo<QComboBox>(janela, nome);
    QStringList itens;
    for (int i = 0; i < combo->count(); ++i) itens << combo->itemText(i);
    // Index 0 is the "<Escolher>" placeholder, followed by one "code-name" entry per seeded
    // client, in code order.
    EXPECT_EQ(itens, QStringList({"<Escolher>", "00001-Cliente 00001", "00002-Cliente 00002",
                                  "00010-Cliente 00010"}));
    EXPECT_EQ(combo->currentIndex(), 0);
  }
}

TEST_F(JanelaJuntar, RefusalsBeforeAnythingIsAsked) {
  const struct {
    const char *origem, *destino, *mensagem;
  } casos[] = {
      {"", "", "Tem de escolher o cliente origem."},
      {"", "00002", "Tem de escolher o cliente origem."},
      {"00001", "", "Tem de escolher o cliente destino."},
      {"00001", "00001", "Os dois clientes não podem ser os mesmos."},
  };
  // Each case uses a fresh window, so selections from an earlier case cannot carry over.
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.origem) + "|" + c.destino);
    frmJuntarProcessos janela(&interacao);
    janela.Init(definicoes);
    // An empty code leaves that box untouched, so its combo stays on the placeholder.
    if (*c.origem) Escrever(Controlo<QLineEdit>(janela, "cod1"), QString::fromLatin1(c.origem));
    if (*c.destino) Escrever(Controlo<QLineEdit>(janela, "cod2"), QString::fromLatin1(c.destino));
    // Init may have posted messages; clearing them first leaves only the click's refusal to
    // compare.
    interacao.mensagens.clear();
    QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
    EXPECT_EQ(interacao.Textos(), QStringList({QString::fromUtf8(c.mensagem)}));
    EXPECT_TRUE(interacao.perguntas.isEmpty());
  }
  // None of the refused clicks moved anything; the origin still has its three processes.
  EXPECT_EQ(ProcessosDe(QStringLiteral("00001")).size(), 3);
}

TEST_F(JanelaJuntar, TypedCodeSelectsTheLastMatchingEntryAndTheSummariesFollow) {
  frmJuntarProcessos janela(&interacao);
  janela.Init(definicoes);
  auto* combo1 = Controlo<QComboBox>(janela, "Combo1");
  auto* cod1 = Controlo<QLineEdit>(janela, "cod1");
  const struct {
    const char* escrito;
    const char* seleccionado;
    const char* label5;
  } casos[] = {
      {"0000", "00002-Cliente 00002", "O Cliente não tem processos."},
      {"0001", "00010-Cliente 00010", "Processos:1 ( 00010.0001 a 00010.0001 ) "},
      {"00001", "00001-Cliente 00001", "Processos:3 ( 00001.0001 a 00001.0003 ) "},
      {"9", "00001-Cliente 00001", "Processos:3 ( 00001.0001 a 00001.0003 ) "},  // no match: unchanged
      {"<", "<Escolher>", ""},
      {"", "00010-Cliente 00010", "Processos:1 ( 00010.0001 a 00010.0001 ) "},  // every entry matches
  };
  // Cases run in order on one window. "0000" matches 00001 and 00002, so the last match 00002 is
  // picked; "0001" matches 00001 and 00010, so 00010 is picked; "9" matches nothing and keeps the
  // previous pick.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.escrito);
    Escrever(cod1, QString::fromLatin1(c.escrito));
    EXPECT_EQ(combo1->currentText(), QString::fromLatin1(c.seleccionado));
    EXPECT_EQ(Texto(janela, "Label5"), QString::fromUtf8(c.label5));
  }

  // The range narrows the origin only; the destination counts all its processes.
  Escrever(cod1, QStringLiteral("00001"));
  // Origin and destination may be the same while typing; the refusal only comes on Processar.
  Escrever(Controlo<QLineEdit>(janela, "cod2"), QStringLiteral("00001"));
  // A start of 0002 with no end leaves 00001.0002 and 00001.0003, so the origin summary shows 2.
  Escrever(Controlo<QLineEdit>(janela, "txtProcessoI"), QStringLiteral("0002"));
  EXPECT_EQ(Texto(janela, "Label5"), "Processos:2 ( 00001.0002 a 00001.0003 ) ");
  // The mask "%3" narrows the range further to 00001.0003 alone.
  Escrever(Controlo<QLineEdit>(janela, "txtMascara"), QStringLiteral("%3"));
  EXPECT_EQ(Texto(janela, "Label5"), "Processos:1 ( 00001.0003 a 00001.0003 ) ");
  EXPECT_EQ(Texto(janela, "Label6"), "Processos:3 ( 00001.0001 a 00001.0003 ) ");
  // Index 2 of Combo2 is client 00002, which has no processes.
  Controlo<QComboBox>(janela, "Combo2")->setCurrentIndex(2);
  EXPECT_EQ(Texto(janela, "Label6"), "O Cliente não tem processos.");
  // Editing and selecting never raise messages; only Processar does.
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

TEST_F(JanelaJuntar, ConfirmationShowsThePlanAndNoChangesNothing) {
  frmJuntarProcessos janela(&interacao);
  janela.Init(definicoes);
  Escrever(Controlo<QLineEdit>(janela, "cod1"), QStringLiteral("00001"));
  Escrever(Controlo<QLineEdit>(janela, "cod2"), QStringLiteral("00002"));
  // An end of 0002 with no start selects 0001 and 0002: two processes, of which only 0002 has a
  // folder.
  Escrever(Controlo<QLineEdit>(janela, "txtProcessoF"), QStringLiteral("0002"));

  // The first answer is No: the question is shown, the run is cancelled, and the database and
  // files are unchanged.
  interacao.respostas = {Resposta::Nao};
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  ASSERT_EQ(interacao.perguntas.size(), 1);
  const QString pergunta = interacao.perguntas.first();
  EXPECT_TRUE(pergunta.endsWith("Confirma a junção dos processos?")) << pergunta.toStdString();
  EXPECT_TRUE(pergunta.contains("Processos a mover: 2")) << pergunta.toStdString();
  EXPECT_TRUE(pergunta.contains("Pastas a mover: 1")) << pergunta.toStdString();
  EXPECT_EQ(interacao.Textos(), QStringList({"Operação cancelada."}));
  EXPECT_EQ(ProcessosDe(QStringLiteral("00001")).size(), 3);
  EXPECT_TRUE(QFileInfo::exists(raiz + QStringLiteral("/00001/00001.0002/doc.txt")));

  interacao.mensagens.clear();
  interacao.respostas = {Resposta::Sim};
  // The bar is created before the click so the window's progress reports reach it; maximo 2 equals
  // the two processes moved.
  BarraProgresso barra;
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  // Pending events are handled before the bar and labels are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(interacao.Textos(), QStringList({"Operação terminada com sucesso."}));
  // The progress bar ended full.
  EXPECT_EQ(barra.maximo, 2);
  EXPECT_EQ(barra.valor, 2);
  EXPECT_EQ(ProcessosDe(QStringLiteral("00001")), QStringList({"00001.0003"}));
  // The moved processes are renumbered under 00002, and 00001.0002's folder becomes 00002.0002, as
  // the doc.txt content shows.
  EXPECT_EQ(ProcessosDe(QStringLiteral("00002")), QStringList({"00002.0001", "00002.0002"}));
  EXPECT_EQ(Conteudo(raiz + QStringLiteral("/00002/00002.0002/doc.txt")), "00001.0002");
  EXPECT_EQ(Texto(janela, "Label4"), "Processos movidos (2 de 2)");
  // The origin still filters on 0001 to 0002, and only 00001.0003 remains, so the summary reads as
  // empty.
  EXPECT_EQ(Texto(janela, "Label5"), "O Cliente não tem processos.");
  EXPECT_EQ(Texto(janela, "Label6"), "Processos:2 ( 00002.0001 a 00002.0002 ) ");
}

// The command of the frame creates the window, runs its Init (connection, lists) and
// shows it modal.
TEST_F(JanelaJuntar, OpenedByItsCommand) {
  // The global connection settings are saved and put back after the run so later tests see the old
  // ones.
  const clsLigacaoBD anterior = LigacaoBD();
  LigacaoBD() = definicoes;
  frmPrincipal principal({}, &interacao);
  RegistarJanelasConsola(principal);
  EXPECT_TRUE(Controlo<QAction>(principal, "JuntaProcessos")->isEnabled());
  QStringList itens;
  bool modal = false;
  // This runs inside the modal loop that DespacharFerramenta starts. If no window was created, the
  // active modal widget is closed so the loop cannot hang.
  QTimer::singleShot(0, &principal, [&] {
    auto* janela = principal.findChild<frmJuntarProcessos*>();
    if (!janela) {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    modal = janela->isModal() && janela->isVisible();
    auto* combo = Controlo<QComboBox>(*janela, "Combo2");
    for (int i = 0; i < combo->count(); ++i) itens << combo->itemText(i);
    // Cancelar closes the window, which lets DespacharFerramenta return.
    QTest::mouseClick(Controlo<QPushButton>(*janela, "Command1"), Qt::LeftButton);
  });
  principal.DespacharFerramenta(QStringLiteral("JuntaProcessos"));
  LigacaoBD() = anterior;
  EXPECT_TRUE(modal);
  // Four entries (the placeholder plus three clients) show that Init ran against the test server.
  EXPECT_EQ(itens.size(), 4);
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste
