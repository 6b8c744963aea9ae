// The window of the merge of clients from another database, offscreen, against the test
// server: the target is the fixture's database, the origin another database of the same
// server with a document tree of its own.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "maintenance/JuntarClientes.h"
#include "maintenance/frmJuntarClientes.h"
#include "numeracao_apoio.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/Janelas.h"
#include "verificar_apoio.h"

namespace tabrivo::teste::juntarclientes {
namespace {

using namespace tabrivo::juntarclientes;
using numeracao::ArvorePastas;
using numeracao::EscreverFicheiro;
using numeracao::FotoBaseDados;
using numeracao::LinhasConsulta;

// The names of the origin's managers; Bruno-Silva has a hyphen of its own, which the list must
// keep whole.
const QString kAna = QStringLiteral("Ana");
const QString kBruno = QStringLiteral("Bruno-Silva");

// Drives the real window offscreen. The fixture's database is the target, and the origin is a
// second database on the same server, with its own document folder.
class JuntarClientesJanela : public numeracao::NumeracaoTeste {
 protected:
  void SetUp() override {
    NumeracaoTeste::SetUp();
    if (HasFatalFailure()) return;
    // The global connection settings are saved here and restored in TearDown; otherwise later
    // tests would inherit this test's central path.
    anterior_ = LigacaoBD();
    // The central path is pointed at the test's temporary folder, so the run log and other central
    // files land there.
    definicoes.setCaminhoCentral(pasta->path());
    LigacaoBD() = definicoes;
    // An intermediate folder that exists and is empty, for the cases that need a valid temporary
    // folder.
    temporaria = pasta->filePath(QStringLiteral("temporaria"));
    ASSERT_TRUE(QDir().mkpath(temporaria));

    // The target: five-digit codes, its highest numeric code 00041 (a shorter code and a
    // code with letters sort after it as text).
    Executar(ligacao, QStringLiteral("insert into configescritorio (Nome, TipoNumeracao, DigitosCodCliente, "
                                     "DigitosCodProcesso) values ('Destino', 1, 5, 2)"));
    // As text, "9" and "C0099" sort after "00041". The window must therefore pick the highest
    // numeric code with the office's five digits, showing 00041 and proposing 00042, and not the
    // largest text.
    for (const char* c : {"00041", "9", "C0099"}) Cliente(ligacao, QString::fromLatin1(c));

    // The origin: Ana's two clients and Bruno-Silva's one, with processes and folders.
    origem = &NovaInstalacao(QStringLiteral("origem"));
    Ligacao& o = origem->ligacao;
    Executar(o, QStringLiteral("insert into configescritorio (Nome) values ('Origem')"));
    for (const QString& g : {kAna, kBruno})
      Executar(o, QStringLiteral("insert into configadvogados (Nome) values (?)"), {g});
    // Ana owns 0001 and 0003 and Bruno-Silva owns 0002. Each client gets one process, "<code>.01",
    // and two files, one in the process folder and one in GERAL.
    const std::pair<const char*, QString> clientes[] = {{"0001", kAna}, {"0003", kAna}, {"0002", kBruno}};
    for (const auto& [c, g] : clientes) {
      const QString cli = QString::fromLatin1(c);
      Executar(o, QStringLiteral("insert into clientes (codcliente, nome, gestor) values (?, ?, ?)"),
               {cli, QStringLiteral("Cliente de origem ") + cli, g});
      Executar(
          o, QStringLiteral("insert into processos (codprocesso, codcliente, responsavel) values (?, ?, ?)"),
          {cli + QStringLiteral(".01"), cli, g});
      // Each file holds its client's old code, so after a merge its contents show which old client
      // a new folder came from.
      EscreverFicheiro(origem->raiz + QStringLiteral("/%1/%1.01/peca.txt").arg(cli), cli.toUtf8());
      EscreverFicheiro(origem->raiz + QStringLiteral("/%1/GERAL/geral.txt").arg(cli), cli.toUtf8());
    }
  }

  // The global settings are restored before the base teardown, which may still use the connection.
  void TearDown() override {
    LigacaoBD() = anterior_;
    NumeracaoTeste::TearDown();
  }

  // The window after Init, the origin chosen.
  std::unique_ptr<frmJuntarClientes> Janela() {
    // Init fills the controls and the list of databases. Setting the origin's name in cbOrigem
    // then acts as a choice and loads its managers into lstResponsaveis.
    auto janela = std::make_unique<frmJuntarClientes>(&interacao);
    janela->Init();
    janela->show();
    Controlo<QComboBox>(*janela, "cbOrigem")->setCurrentText(origem->bd);
    return janela;
  }

  // Reads the list's texts in display order, either all of them or only the selected ones.
  static QStringList Itens(const QListWidget& lista, bool soSeleccionados = false) {
    QStringList r;
    for (int i = 0; i < lista.count(); ++i)
      if (!soSeleccionados || lista.item(i)->isSelected()) r << lista.item(i)->text();
    return r;
  }

  numeracao::Instalacao* origem = nullptr;
  QString temporaria;
  InteracaoTeste interacao;

 private:
  clsLigacaoBD anterior_;
};

// Checks the captions as written, the number proposed from the target, and how choosing an origin
// fills the list of managers.
TEST_F(JuntarClientesJanela, ControlosLegendasEPreparacao) {
  frmJuntarClientes janela(&interacao);
  janela.Init();
  EXPECT_EQ(janela.windowTitle(), QStringLiteral("Juntar Clientes e Processos de outra Base de Dados"));
  EXPECT_EQ(
      Controlo<QLabel>(janela, "Label2")->text(),
      QStringLiteral("Antes de efectuar a junção deve fazer a reposição da cópia de segurança  da outra "
                     "empresa, com um nome alternativo."));
  const std::pair<const char*, const char*> frames[] = {
      {"Frame1", "Origem"}, {"Frame2", "Responsáveis"}, {"Frame3", "Numeração"}};
  for (const auto& [n, t] : frames) EXPECT_EQ(Controlo<QGroupBox>(janela, n)->title(), QString::fromUtf8(t));
  const std::pair<const char*, const char*> etiquetas[] = {
      {"Label1", "Base de Dados de Origem:"},
      {"Label3", "Pasta de Documentos a Copiar:"},
      {"Label8", "Pasta Temporaria Destino:"},
      {"Label4", "Número último cliente:"},
      {"Label5", "Número primeiro cliente:"},
      {"Label7", "Guardar o codigo antigo no campo (Clientes):"},
      {"Label6", "Guardar o codigo antigo no campo (Processos):"}};
  for (const auto& [n, t] : etiquetas) EXPECT_EQ(Controlo<QLabel>(janela, n)->text(), QString::fromUtf8(t));
  const std::pair<const char*, const char*> botoes[] = {
      {"Command1", "..."},       {"Command4", "..."},  {"Command5", "Todos"},    {"Command6", "Nenhum"},
      {"Command3", "Processar"}, {"Command2", "Sair"}, {"cmdSimular", "Simular"}};
  for (const auto& [n, t] : botoes) EXPECT_EQ(Controlo<QPushButton>(janela, n)->text(), QString::fromUtf8(t));
  // Both labels stay empty until an origin is chosen or a run ends.
  EXPECT_TRUE(Controlo<QLabel>(janela, "lblBaseDadosOrigem")->text().isEmpty());
  EXPECT_TRUE(Controlo<QLabel>(janela, "lblMsg")->text().isEmpty());

  // The highest numeric code with the office's digits, and the next one proposed.
  EXPECT_EQ(Controlo<QLabel>(janela, "lblNumero")->text(), QStringLiteral("00041"));
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtPrimeiroCliente")->text(), QStringLiteral("00042"));
  // Both field combos begin with a placeholder item and default to campo6.
  for (const char* combo : {"cbCampoClientes", "cbCampoProcessos"}) {
    auto* c = Controlo<QComboBox>(janela, combo);
    EXPECT_EQ(c->itemText(0), QStringLiteral("<Escolher>")) << combo;
    EXPECT_EQ(c->currentText(), QStringLiteral("campo6")) << combo;
  }

  // The server's databases, none chosen and no managers until one is.
  auto* bases = Controlo<QComboBox>(janela, "cbOrigem");
  QStringList nomes;
  for (int i = 0; i < bases->count(); ++i) nomes << bases->itemText(i);
  EXPECT_TRUE(nomes.contains(origem->bd));
  // The server's system databases are left out of the choices, whatever their letter case.
  EXPECT_FALSE(nomes.contains(QStringLiteral("mysql"), Qt::CaseInsensitive));
  EXPECT_FALSE(nomes.contains(QStringLiteral("information_schema"), Qt::CaseInsensitive));
  EXPECT_EQ(bases->currentIndex(), -1);
  auto* lista = Controlo<QListWidget>(janela, "lstResponsaveis");
  EXPECT_EQ(lista->count(), 0);
  // In MultiSelection mode each click toggles a row, so several managers can be chosen without
  // modifier keys.
  EXPECT_EQ(lista->selectionMode(), QAbstractItemView::MultiSelection);

  // Choosing the origin lists its managers, the name kept whole; "Todos" and "Nenhum".
  bases->setCurrentText(origem->bd);
  // Each row shows the name followed by "-", and "Bruno-Silva" keeps its own hyphen; the bare
  // name, the one the engine receives, is stored under Qt::UserRole.
  EXPECT_EQ(Itens(*lista), (QStringList{"Ana-", "Bruno-Silva-"}));
  EXPECT_EQ(lista->item(1)->data(Qt::UserRole).toString(), kBruno);
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command5"), Qt::LeftButton);
  EXPECT_EQ(janela.ContaResponsaveisSeleccionados(), 2);
  QTest::mouseClick(Controlo<QPushButton>(janela, "Command6"), Qt::LeftButton);
  EXPECT_EQ(janela.ContaResponsaveisSeleccionados(), 0);

  // A database that is not an installation leaves the list empty, without a message.
  {
    // Init runs again so the combo's list picks up the database just created.
    numeracao::Instalacao& vazia = NovaInstalacao(QStringLiteral("vazia"), false);
    janela.Init();
    bases->setCurrentText(vazia.bd);
  }
  // The database's name is the fixture's base name plus "_vazia".
  EXPECT_EQ(bases->currentText(), basedados + QStringLiteral("_vazia"));
  EXPECT_EQ(lista->count(), 0);
  EXPECT_TRUE(interacao.mensagens.isEmpty());
  // The window must fit a 700-pixel-high screen area.
  EXPECT_LE(janela.sizeHint().height(), 700);
}

// What a person typed or chose wrong is said before anything else, in this order, and a
// stopped run still ends with the run's closing message; nothing reaches either database.
TEST_F(JuntarClientesJanela, VerificacoesAntesDeQualquerTrabalho) {
  // Each case sets the two folders, the first number and the managers, then clicks a button;
  // `mensagens` is the exact sequence of messages expected.
  const struct {
    const char* caso;
    bool documentos, temporaria;
    const char* primeiro;
    bool todos;
    const char* botao;
    QStringList mensagens;
  } casos[] = {
      {"sem pastas", false, false, "00042", true, "Command3", {kSemPastaDocumentos}},
      {"sem pastas nem gestores", false, false, "x", false, "Command3", {kSemPastaDocumentos}},
      {"sem pasta temporaria", true, false, "00042", true, "Command3", {kSemPastaTemporaria}},
      {"Nenhum", true, true, "00042", false, "Command3", {kSemResponsaveis, kTerminado}},
      {"primeiro com letras", true, true, "42a", true, "Command3", {kPrimeiroNaoNumerico, kTerminado}},
      {"primeiro negativo", true, true, "-3", true, "Command3", {kPrimeiroNaoNumerico, kTerminado}},
      {"simulação sem gestores", true, true, "00042", false, "cmdSimular", {kSemResponsaveis}},
      {"simulação sem pastas", false, true, "00042", true, "cmdSimular", {kSemPastaDocumentos}},
  };
  // Both databases are snapshotted once; none of the cases may write to either one.
  const auto antes = FotoBaseDados(ligacao);
  const auto origemAntes = FotoBaseDados(origem->ligacao);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    interacao.mensagens.clear();
    // A fresh window for each case, so no selection or text carries over from the one before.
    auto janela = Janela();
    Controlo<QLineEdit>(*janela, "txtPastaDocumentos")->setText(c.documentos ? origem->raiz : QString());
    Controlo<QLineEdit>(*janela, "txtPastaTemporaria")->setText(c.temporaria ? temporaria : QString());
    Controlo<QLineEdit>(*janela, "txtPrimeiroCliente")->setText(QString::fromLatin1(c.primeiro));
    QTest::mouseClick(Controlo<QPushButton>(*janela, c.todos ? "Command5" : "Command6"), Qt::LeftButton);
    QTest::mouseClick(Controlo<QPushButton>(*janela, c.botao), Qt::LeftButton);
    // The messages are compared as a whole list, so both their order and their count matter.
    EXPECT_EQ(interacao.Textos(), c.mensagens);
    EXPECT_TRUE(interacao.perguntas.isEmpty());
  }
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasFoto(origemAntes, FotoBaseDados(origem->ligacao)), "");
  // Neither the document root nor the temporary folder has received anything.
  EXPECT_TRUE(ArvorePastas(raiz).isEmpty());
  EXPECT_TRUE(ArvorePastas(temporaria).isEmpty());
}

// The preview changes nothing; the run brings Ana's clients with new codes after the
// target's highest, their processes and folders, and proposes the next number.
TEST_F(JuntarClientesJanela, SimularDepoisProcessar) {
  // The target's health-check findings before the merge; the merged rows must add none.
  const QStringList achadosAntes = AchadosVerificacao(ligacao, raiz);
  const auto antes = FotoBaseDados(ligacao);
  const auto origemAntes = FotoBaseDados(origem->ligacao);
  const auto arvoreOrigem = ArvorePastas(origem->raiz);
  auto janela = Janela();
  Controlo<QLineEdit>(*janela, "txtPastaDocumentos")->setText(origem->raiz);
  Controlo<QLineEdit>(*janela, "txtPastaTemporaria")->setText(temporaria);
  auto* lista = Controlo<QListWidget>(*janela, "lstResponsaveis");
  // Ana is the first row, as the list order checked in the controls test shows.
  lista->item(0)->setSelected(true);  // Ana

  QTest::mouseClick(Controlo<QPushButton>(*janela, "cmdSimular"), Qt::LeftButton);
  // The preview is shown as a single message, with no question asked.
  ASSERT_EQ(interacao.mensagens.size(), 1) << interacao.Textos().join('\n').toStdString();
  const QString previsao = interacao.mensagens[0].texto;
  // Counts are indented by two spaces on their own lines. Ana owns two clients with one process
  // each, so both counts are 2.
  EXPECT_TRUE(previsao.contains(QStringLiteral("\n  clientes: 2\n"))) << previsao.toStdString();
  EXPECT_TRUE(previsao.contains(QStringLiteral("\n  processos: 2"))) << previsao.toStdString();
  EXPECT_TRUE(interacao.perguntas.isEmpty());
  EXPECT_EQ(numeracao::DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  EXPECT_TRUE(ArvorePastas(raiz).isEmpty());

  interacao.mensagens.clear();
  QTest::mouseClick(Controlo<QPushButton>(*janela, "Command3"), Qt::LeftButton);
  // value() gives an empty string when there are no messages, so an empty list fails the check
  // instead of indexing out of range.
  EXPECT_EQ(interacao.Textos().value(interacao.mensagens.size() - 1), kTerminado)
      << interacao.Textos().join('\n').toStdString();
  // Ana's clients on new five-digit codes after 00041, in the order of their old codes.
  const QStringList novos = LinhasConsulta(
      ligacao,
      QStringLiteral("select codcliente from clientes where nome like 'Cliente de origem%' order by nome"));
  ASSERT_EQ(novos.size(), 2);
  // Text comparison is valid here because every code has the same width of five digits.
  EXPECT_LT(QStringLiteral("00041"), novos[0]);
  EXPECT_LT(novos[0], novos[1]);
  EXPECT_EQ(novos[1].size(), 5);
  // Each process keeps its ".01" suffix on its client's new code; the target had no processes
  // before.
  EXPECT_EQ(
      LinhasConsulta(ligacao, QStringLiteral("select codprocesso, codcliente from processos order by 1")),
      (QStringList{novos[0] + ".01|" + novos[0], novos[1] + ".01|" + novos[1]}));
  // The files' contents show that 0001's process folder moved under novos[0] and 0003's GERAL
  // under novos[1].
  EXPECT_EQ(numeracao::LerConteudo(raiz + QStringLiteral("/%1/%1.01/peca.txt").arg(novos[0])),
            QByteArray("0001"));
  EXPECT_EQ(numeracao::LerConteudo(raiz + QStringLiteral("/%1/GERAL/geral.txt").arg(novos[1])),
            QByteArray("0003"));
  // The document root started empty, so it now holds just the two new client folders, listed by
  // name.
  EXPECT_EQ(QDir(raiz).entryList(QDir::Dirs | QDir::NoDotAndDotDot), novos);
  auto* mensagem = Controlo<QLabel>(*janela, "lblMsg");
  // lblMsg is filled after the run returns, so the check waits up to five seconds for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !mensagem->text().isEmpty(); }, 5000));
  // The number fields are refreshed from the new highest code. For example, if novos[1] is 00043,
  // lblNumero shows 00043 and txtPrimeiroCliente shows 00044, zero-padded to five digits.
  EXPECT_EQ(Controlo<QLabel>(*janela, "lblNumero")->text(), novos[1]);
  EXPECT_EQ(Controlo<QLineEdit>(*janela, "txtPrimeiroCliente")->text(),
            QStringLiteral("%1").arg(novos[1].toInt() + 1, 5, 10, QLatin1Char('0')));
  // The origin is only read.
  EXPECT_EQ(numeracao::DiferencasFoto(origemAntes, FotoBaseDados(origem->ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvoreOrigem, ArvorePastas(origem->raiz)), "");
  // Every merged document path is expected to open its file, so the health check finds nothing
  // new.
  EXPECT_EQ(AchadosNovos(achadosAntes, AchadosVerificacao(ligacao, raiz)), "");
}

// A merge stopped part-way: the window asks whether to continue it; "Cancelar" changes
// nothing, "Sim" finishes it, and asked again once it has ended the window says so and
// changes nothing.
TEST_F(JuntarClientesJanela, JuncaoInterrompidaContinuadaPelaJanela) {
  {
    // Runs the engine directly, with an interaction that cancels after five progress reports, to
    // leave a merge stopped part-way in the target.
    InteracaoTeste parar;
    parar.cancelarAoFimDe = 5;
    ParametrosJuntarClientes p;
    p.definicoes = definicoes;
    p.bdOrigem = origem->bd;
    p.gestores = {kAna};
    p.pastaDocumentos = origem->raiz;
    p.pastaTemporaria = temporaria;
    p.raizDocumentos = raiz;
    SistemaFicheiros fs;
    // The run must report that it was cancelled; otherwise the steps below would not be testing an
    // interrupted merge.
    ASSERT_TRUE(JuntarClientes(ligacao, fs, parar, p).cancelado) << parar.Textos().join('\n').toStdString();
  }
  // This snapshot includes the work tables left behind by the stopped run.
  const auto parada = FotoBaseDados(ligacao);
  auto janela = Janela();
  Controlo<QLineEdit>(*janela, "txtPastaDocumentos")->setText(origem->raiz);
  Controlo<QLineEdit>(*janela, "txtPastaTemporaria")->setText(temporaria);
  Controlo<QListWidget>(*janela, "lstResponsaveis")->item(0)->setSelected(true);  // Ana
  // Each click on Processar must ask exactly one question, kContinuar, which is answered with the
  // single queued response.
  auto processar = [&](Resposta resposta) {
    interacao.mensagens.clear();
    interacao.perguntas.clear();
    interacao.respostas = {resposta};
    QTest::mouseClick(Controlo<QPushButton>(*janela, "Command3"), Qt::LeftButton);
    EXPECT_EQ(interacao.perguntas, QStringList{kContinuar});
  };

  // The preview says that a run would go on with the merge found, and changes nothing.
  interacao.mensagens.clear();
  QTest::mouseClick(Controlo<QPushButton>(*janela, "cmdSimular"), Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 1) << interacao.Textos().join('\n').toStdString();
  // The preview reports the interrupted merge it found instead of planning a new one.
  EXPECT_TRUE(interacao.mensagens[0].texto.contains(QStringLiteral("Existe uma junção interrompida")))
      << interacao.mensagens[0].texto.toStdString();
  EXPECT_EQ(numeracao::DiferencasFoto(parada, FotoBaseDados(ligacao)), "");

  // Cancelar only produces the closing message; nothing is written.
  processar(Resposta::Cancelar);
  EXPECT_EQ(interacao.Textos(), QStringList{kTerminado});
  EXPECT_EQ(numeracao::DiferencasFoto(parada, FotoBaseDados(ligacao)), "");

  // Sim finishes the stopped merge: Ana's two clients and their two processes arrive.
  processar(Resposta::Sim);
  EXPECT_EQ(interacao.Textos().value(interacao.mensagens.size() - 1), kTerminado)
      << interacao.Textos().join('\n').toStdString();
  EXPECT_EQ(
      LinhasConsulta(ligacao,
                     QStringLiteral("select count(*) from clientes where nome like 'Cliente de origem%'")),
      QStringList{"2"});
  // The target had no processes of its own, so the total equals the merged ones.
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select count(*) from processos")), QStringList{"2"});

  const auto terminada = FotoBaseDados(ligacao);
  const auto arvore = ArvorePastas(raiz);
  // A second Sim finds the merge already ended. It says so, closes as usual and leaves both the
  // database and the folders as they were.
  processar(Resposta::Sim);
  EXPECT_EQ(interacao.Textos(),
            (QStringList{QStringLiteral("A junção já tinha terminado. Nada foi alterado."), kTerminado}));
  EXPECT_EQ(numeracao::DiferencasFoto(terminada, FotoBaseDados(ligacao)), "");
  EXPECT_EQ(numeracao::DiferencasArvore(arvore, ArvorePastas(raiz)), "");
}

// The menu command opens the window inside the frame, initialised; "Sair" closes it.
TEST_F(JuntarClientesJanela, AbertaPeloMenuEFechadaPorSair) {
  // The main frame shares the test's interaction object, so any message the window shows would be
  // recorded.
  frmPrincipal principal({}, &interacao);
  principal.show();
  // The console's windows are registered on the frame so that the menu action can build
  // frmJuntarClientes.
  RegistarJanelasConsola(principal);
  EXPECT_TRUE(Controlo<QAction>(principal, "JuntarClientes")->isEnabled());
  principal.DespacharFerramenta(QStringLiteral("JuntarClientes"));
  // QPointer becomes null once the window is deleted, which is how the closing is detected later.
  QPointer<frmJuntarClientes> janela = principal.findChild<frmJuntarClientes*>();
  ASSERT_TRUE(janela);
  EXPECT_TRUE(janela->isVisible());
  // The window is hosted inside an MDI subwindow of the frame.
  EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(janela->parentWidget()));
  // Init already ran: 00042 is the number proposed after the target's 00041.
  EXPECT_EQ(Controlo<QLineEdit>(*janela, "txtPrimeiroCliente")->text(), QStringLiteral("00042"));
  QTest::mouseClick(Controlo<QPushButton>(*janela, "Command2"), Qt::LeftButton);
  // The closing is waited on, since Sair's deletion may only happen once the event loop runs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return janela.isNull(); }, 5000));
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste::juntarclientes
