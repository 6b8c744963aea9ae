// The renumbering window, offscreen, against the test database.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "foundation/clsLigacaoBD.h"
#include "maintenance/frmMudarNumeracao.h"
#include "numeracao_apoio.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/Janelas.h"

namespace tabrivo::teste::numeracao {
namespace {

// The exact question asked when a conversion table from an interrupted run is found; the
// interrupted-conversion test compares the first question with it verbatim.
const QString kPergunta = QStringLiteral(
    "Já existe uma tabela de conversão de numeração. Pretende continuar a conversão?\n"
    "Se anular vai ser apagada a tabela temporária e será iniciada nova conversão.");

// Fixture for the window tests: SetUp points the connection returned by LigacaoBD() at the test
// database and seeds a small installation in the old numbering, and TearDown puts the previous
// connection back.
class NumeracaoJanela : public NumeracaoTeste {
 protected:
  void SetUp() override {
    NumeracaoTeste::SetUp();
    // With a fatal failure in the base setup there is no database to seed, so the rest is skipped.
    if (HasFatalFailure()) return;
    // LigacaoBD() is assigned through, so it yields a reference; its old value is kept here and
    // written back in TearDown, the reverse of the order used here.
    ligacaoAnterior_ = LigacaoBD();
    LigacaoBD() = definicoes;
    // Two clients of the old numbering with processes and documents, one of another scheme.
    Executar(ligacao, QStringLiteral("insert into configescritorio (TipoNumeracao) values (0)"));
    // "X1" is the client of another scheme; the tests expect it and its process 2001.4 to keep
    // their codes, with a null campo6, after the conversion.
    for (const char* c : {"C2001.1", "C2001.2", "X1"}) Cliente(ligacao, QString::fromUtf8(c));
    const std::pair<const char*, const char*> processos[] = {
        {"2001.1", "C2001.1"}, {"2001.2", "C2001.1"}, {"2001.3", "C2001.2"}, {"2001.4", "X1"}};
    // Each process gets a document stored under Pendentes\client\process, so the conversion has
    // folders to move; the tests later look for /0001/0001.002/doc.pdf.
    for (const auto& [p, c] : processos) {
      Processo(ligacao, QString::fromUtf8(p), QString::fromUtf8(c));
      Documento(ligacao, raiz, QString::fromUtf8(c), QString::fromUtf8(p),
                QStringLiteral("Pendentes\\%1\\%2\\doc.pdf").arg(QString::fromUtf8(c), QString::fromUtf8(p)));
    }
  }
  void TearDown() override {
    LigacaoBD() = ligacaoAnterior_;
    NumeracaoTeste::TearDown();
  }

  // The window after Init, its digit fields typed in.
  std::unique_ptr<frmMudarNumeracao> Janela(const QString& digitosCliente = QStringLiteral("4"),
                                            const QString& digitosProcesso = QStringLiteral("3")) {
    // The window gets a pointer to interacao, so its questions and messages go to the scripted
    // answers instead of dialogs; it must not outlive the fixture.
    auto janela = std::make_unique<frmMudarNumeracao>(&interacao);
    janela->Init();
    janela->show();
    // The digits are typed as key clicks after Init and show; an empty string types nothing and
    // leaves the field empty, which the non-numeric cases rely on.
    QTest::keyClicks(Controlo<QLineEdit>(*janela, "txtNDCodCliente"), digitosCliente);
    QTest::keyClicks(Controlo<QLineEdit>(*janela, "txtNDCodProcesso"), digitosProcesso);
    return janela;
  }
  static void Processar(frmMudarNumeracao& janela) {
    // Command2 is the "Processar" button; the tests read results right after the click, so
    // processing has finished when it returns.
    QTest::mouseClick(Controlo<QPushButton>(janela, "Command2"), Qt::LeftButton);
  }
  QStringList Clientes() {
    // Each row reads "code|campo6", a null campo6 written as <NULL>, the form used in the expected
    // lists.
    return LinhasConsulta(ligacao, QStringLiteral("select codcliente, campo6 from clientes order by 1"));
  }

  // Shared with the window: respostas holds the scripted answers, while perguntas and mensagens
  // record what was asked and shown.
  InteracaoTeste interacao;

 private:
  clsLigacaoBD ligacaoAnterior_;
};

TEST_F(NumeracaoJanela, ControlosELegendas) {
  const auto janela = Janela(QString(), QString());
  EXPECT_EQ(janela->windowTitle(), QStringLiteral("Mudar numeração antiga para nova"));
  EXPECT_EQ(
      Controlo<QLabel>(*janela, "Label1")->text(),
      QStringLiteral("Antes de correr este utilitário, confirme que tem uma cópia de segurança actualizada  "
                     "da base de dados e da pasta pendentes dos documentos."));
  // Each label must have its exact text and have its control as buddy.
  const struct {
    const char* etiqueta;
    const char* texto;
    const char* controlo;
  } linhas[] = {
      {"Label4", "Digitos Cód. Clientes", "txtNDCodCliente"},
      {"Label5", "Digitos Cód Processo", "txtNDCodProcesso"},
      {"Label2", "Guardar o codigo antigo no campo (Clientes):", "cbCampoClientes"},
      {"Label3", "Guardar o codigo antigo no campo (Processos):", "cbCampoProcessos"},
  };
  for (const auto& l : linhas) {
    auto* etiqueta = Controlo<QLabel>(*janela, l.etiqueta);
    EXPECT_EQ(etiqueta->text(), QString::fromUtf8(l.texto));
    EXPECT_EQ(etiqueta->buddy(), Controlo<QWidget>(*janela, l.controlo));
  }
  EXPECT_EQ(Controlo<QPushButton>(*janela, "Command2")->text(), QStringLiteral("Processar"));
  EXPECT_EQ(Controlo<QPushButton>(*janela, "Command1")->text(), QStringLiteral("Sair"));

  // The columns of each table after "<Escolher>", campo6 chosen.
  for (const auto& [combo, tabela] :
       {std::pair{"cbCampoClientes", "clientes"}, std::pair{"cbCampoProcessos", "processos"}}) {
    // The combo must list "<Escolher>" and then the table's columns in the order ListarCampos
    // gives, with campo6 preselected.
    auto* cb = Controlo<QComboBox>(*janela, combo);
    QStringList itens;
    for (int k = 0; k < cb->count(); ++k) itens << cb->itemText(k);
    EXPECT_EQ(itens,
              QStringList{QStringLiteral("<Escolher>")} + ListarCampos(ligacao, QString::fromUtf8(tabela)));
    EXPECT_EQ(cb->currentText(), QStringLiteral("campo6"));
  }

  // Without a campo6 nothing is chosen.
  Executar(ligacao, QStringLiteral("alter table clientes drop column campo6"));
  // Init runs again on the same window after clientes.campo6 is dropped, so the combos are rebuilt
  // from the current schema: clientes falls back to index 0, "<Escolher>", while processos still
  // picks campo6.
  janela->Init();
  EXPECT_EQ(Controlo<QComboBox>(*janela, "cbCampoClientes")->currentIndex(), 0);
  EXPECT_EQ(Controlo<QComboBox>(*janela, "cbCampoProcessos")->currentText(), QStringLiteral("campo6"));
}

TEST_F(NumeracaoJanela, DigitosNaoNumericos) {
  const struct {
    const char* cliente;
    const char* processo;
    const char* mensagem;
  } casos[] = {
      {"", "3", "O número de digitos do cliente tem de ser numérico."},
      {"x", "3", "O número de digitos do cliente tem de ser numérico."},
      {"4", "", "O número de digitos do processo tem de ser numérico."},
      {"4", "3,5", "O número de digitos do processo tem de ser numérico."},
  };
  // All four cases must leave the database as it was and write no run log, so the digits are
  // checked before anything is touched.
  const Foto antes = FotoBaseDados(ligacao);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensagem);
    // Cleared for each case, so each expects exactly one message.
    interacao.mensagens.clear();
    const auto janela = Janela(QString::fromUtf8(c.cliente), QString::fromUtf8(c.processo));
    Processar(*janela);
    EXPECT_EQ(interacao.Textos(), QStringList{QString::fromUtf8(c.mensagem)});
    // Said at once, with no progress dialog opened for it.
    EXPECT_EQ(janela->findChild<QProgressDialog*>(), nullptr);
    EXPECT_TRUE(interacao.perguntas.isEmpty());
  }
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  EXPECT_TRUE(LinhasLogs(pasta->path()).isEmpty());
}

// The plan's totals come first; No leaves everything as it was, Yes converts, with the
// run log and the engine's closing message.
TEST_F(NumeracaoJanela, PlanoPrimeiroDepoisAConversao) {
  const auto janela = Janela();
  const Foto antes = FotoBaseDados(ligacao);
  // No to the plan question must leave everything unchanged.
  interacao.respostas = {Resposta::Nao};
  Processar(*janela);
  // Rows: 2 clients, 3 processes (code and client), their 3 documents (client, process, path).
  // Then, as --simular lists them, the rows per column, the codes and the folders.
  ASSERT_EQ(interacao.perguntas.size(), 1);
  // The totals trace as 2 client codes + 3 processes × 2 columns (code and client) + 3 documents ×
  // 3 columns = 2 + 6 + 9 = 17 lines.
  const QString previsao = interacao.perguntas[0];
  EXPECT_TRUE(previsao.startsWith(QStringLiteral("Clientes a converter: 2\nProcessos a converter: 3\n"
                                                 "Linhas a mudar: 17\nPastas a mudar: 5\n\n"
                                                 "Linhas a mudar por tabela:\n")))
      << previsao.toStdString();
  EXPECT_TRUE(previsao.contains(QStringLiteral("\n  processos.codprocesso: 3\n"))) << previsao.toStdString();
  EXPECT_TRUE(previsao.contains(QStringLiteral("\n  cliente C2001.1 -> 0001\n"))) << previsao.toStdString();
  // A ": 0" line would be a column with nothing to change; the plan lists only columns that
  // change.
  EXPECT_FALSE(previsao.contains(QStringLiteral(": 0\n"))) << previsao.toStdString();  // only what changes
  EXPECT_TRUE(previsao.contains(QStringLiteral("\n\nPastas a mudar (5):\n"))) << previsao.toStdString();
  EXPECT_TRUE(previsao.endsWith(QStringLiteral("\n\nPretende continuar?"))) << previsao.toStdString();
  EXPECT_TRUE(interacao.mensagens.isEmpty());
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(ligacao)), "");
  EXPECT_TRUE(LinhasLogs(pasta->path()).isEmpty());

  interacao.perguntas.clear();
  // Yes converts: clients take 4 digits by order of old code (C2001.1 → 0001, C2001.2 → 0002),
  // processes take their new client plus a 3-digit number, and the old code goes to campo6.
  interacao.respostas = {Resposta::Sim};
  Processar(*janela);
  EXPECT_EQ(interacao.perguntas.size(), 1);
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Processamento terminado")});
  EXPECT_EQ(Clientes(), (QStringList{"0001|C2001.1", "0002|C2001.2", "X1|<NULL>"}));
  EXPECT_EQ(LinhasConsulta(ligacao, QStringLiteral("select codprocesso, campo6 from processos order by 1")),
            (QStringList{"0001.001|2001.1", "0001.002|2001.2", "0002.001|2001.3", "2001.4|<NULL>"}));
  EXPECT_TRUE(QFile::exists(raiz + QStringLiteral("/0001/0001.002/doc.pdf")));
  // The first line is the run log's own path, named with the MUDANUMERACAO_ prefix; the logged
  // lines follow.
  const QStringList log = LinhasLogs(pasta->path());
  ASSERT_GT(log.size(), 3);
  EXPECT_TRUE(QFileInfo(log[0]).fileName().startsWith(QLatin1String("MUDANUMERACAO_")));
  EXPECT_EQ(log[1], QStringLiteral("Verifica numeração"));
  // These lines hold literal placeholders, not codes; one is written for each process and each
  // client converted.
  EXPECT_EQ(log.count(QStringLiteral("Mudar processo: codigoprocessoantigo ==> codigoprocessonovo")), 3);
  EXPECT_EQ(log.count(QStringLiteral("Mudar cliente: codigoclienteantigo ==> codigoclientenovo")), 2);

  // Once converted, the window says so and changes nothing.
  interacao.mensagens.clear();
  // After the conversion TipoNumeracao is the new one, so a further run is refused with a message.
  Processar(*janela);
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("O tipo de numeração já é a nova numeração.")});
}

// The question about an interrupted conversion is asked once: Cancel stops there, Yes
// shows what remains and finishes it.
TEST_F(NumeracaoJanela, PerguntaSobreConversaoInterrompida) {
  {
    InteracaoTeste parar;
    // One step per table of CatalogoCodigos, one for their end and one for a process, so the run
    // stops after converting exactly one of the three processes; the continuation below then
    // reports 2 processes left.
    parar.cancelarAoFimDe = static_cast<int>(CatalogoCodigos().size()) + 2;  // the tables, their end, a process
    ParametrosMudarNumeracao p = Parametros();
    p.campoClientes = p.campoProcessos = QStringLiteral("campo6");
    // The cancelled run leaves the tmpcli conversion table behind, which triggers kPergunta.
    ASSERT_TRUE(CorrerNumeracao(ligacao, parar, p).cancelado);
  }
  // Taken after the interruption: Cancel on kPergunta must keep the database as the interrupted
  // run left it.
  const Foto antes = FotoBaseDados(ligacao);
  const auto janela = Janela();

  interacao.respostas = {Resposta::Cancelar};
  Processar(*janela);
  EXPECT_EQ(interacao.perguntas, QStringList{kPergunta});
  EXPECT_TRUE(interacao.mensagens.isEmpty());
  EXPECT_EQ(DiferencasFoto(antes, FotoBaseDados(ligacao)), "");

  interacao.perguntas.clear();
  // Two answers: Yes to continuing, then Yes to the plan of what remains.
  interacao.respostas = {Resposta::Sim, Resposta::Sim};
  Processar(*janela);
  ASSERT_EQ(interacao.perguntas.size(), 2);
  EXPECT_EQ(interacao.perguntas[0], kPergunta);
  EXPECT_TRUE(interacao.perguntas[1].startsWith(QStringLiteral(
      "Continuação de uma conversão interrompida.\nClientes a converter: 2\nProcessos a converter: 2\n")))
      << interacao.perguntas[1].toStdString();
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Processamento terminado")});
  EXPECT_EQ(Clientes(), (QStringList{"0001|C2001.1", "0002|C2001.2", "X1|<NULL>"}));
  // A finished conversion drops the temporary table.
  EXPECT_FALSE(ExisteTabela(ligacao, QStringLiteral("tmpcli")));
}

// "Cancelar" in the progress dialog stops the run after the current code; it can be
// continued later.
TEST_F(NumeracaoJanela, CancelarNoDialogoDeProgresso) {
  // Answers Yes to the plan and then presses "Cancelar" as soon as the run's dialog shows.
  class CancelarAoMostrar : public InteracaoTeste {
   public:
    // Holds a reference to the pointer because the window is created after this object; alvo is
    // assigned just after construction.
    explicit CancelarAoMostrar(QWidget*& janela) : janela_(janela) {}
    Resposta Perguntar(const QString& texto, Botoes b, const QString& t) override {
      const Resposta r = InteracaoTeste::Perguntar(texto, b, t);
      // Only the plan question, which ends in "Pretende continuar?", arms the timer, and armar
      // makes that happen once, so the second run of this test is not cancelled.
      if (texto.endsWith(QLatin1String("Pretende continuar?")) && armar) {
        // Parented to the window and checked every millisecond; it can only fire while the run
        // spins the event loop, that is, while its progress dialog is up.
        auto* relogio = new QTimer(janela_);
        QObject::connect(relogio, &QTimer::timeout, relogio, [this, relogio] {
          for (QProgressDialog* d : janela_->findChildren<QProgressDialog*>())
            if (d->isVisible()) {
              // The first push button found in the dialog is clicked as its "Cancelar"; the timer
              // is then deleted so it clicks only once.
              QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton);
              relogio->deleteLater();
              return;
            }
        });
        relogio->start(1);
        armar = false;
      }
      return r;
    }
    bool armar = true;

   private:
    QWidget*& janela_;
  };
  QWidget* alvo = nullptr;
  CancelarAoMostrar cancelar(alvo);
  cancelar.respostas = {Resposta::Sim};
  auto janela = std::make_unique<frmMudarNumeracao>(&cancelar);
  alvo = janela.get();
  janela->Init();
  janela->show();
  QTest::keyClicks(Controlo<QLineEdit>(*janela, "txtNDCodCliente"), QStringLiteral("4"));
  QTest::keyClicks(Controlo<QLineEdit>(*janela, "txtNDCodProcesso"), QStringLiteral("3"));
  Processar(*janela);
  EXPECT_EQ(cancelar.Textos(),
            QStringList{
                QStringLiteral("Processamento interrompido. Volte a processar para continuar a conversão.")});
  // The interrupted run keeps tmpcli with rows still at Convertido=0, from which the next
  // Processar continues.
  ASSERT_TRUE(ExisteTabela(ligacao, QStringLiteral("tmpcli")));
  EXPECT_GT(ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("tmpcli"),
                       QStringLiteral("Convertido=0"))
                .toInt(),
            0);

  cancelar.mensagens.clear();
  // Yes to continuing the interrupted run, then Yes to the plan of what remains.
  cancelar.respostas = {Resposta::Sim, Resposta::Sim};
  Processar(*janela);
  EXPECT_EQ(cancelar.Textos(), QStringList{QStringLiteral("Processamento terminado")});
  EXPECT_EQ(Clientes(), (QStringList{"0001|C2001.1", "0002|C2001.2", "X1|<NULL>"}));
  EXPECT_TRUE(QFile::exists(raiz + QStringLiteral("/0001/0001.002/doc.pdf")));
}

// An error of the plan or of the run is shown with its description, the run log closed.
TEST_F(NumeracaoJanela, ErroMostradoComASuaDescricao) {
  // Both triggers raise SQLSTATE 45000 with a text: the first stops inserts into clientes, which
  // the plan makes for the missing client C2009.9; the second stops updates of agenda, which the
  // run makes for the agenda row of C2001.1.
  const struct {
    const char* sql;
    const char* descricao;
  } casos[] = {
      {"create trigger falhar_plano before insert on clientes for each row "
       "signal sqlstate '45000' set message_text = 'plano sem espaço'",
       "plano sem espaço"},
      {"create trigger falhar before update on agenda for each row "
       "signal sqlstate '45000' set message_text = 'disco cheio'",
       "disco cheio"},
  };
  // Gives the run an agenda row to update, so the second trigger fires.
  Executar(ligacao, QStringLiteral("insert into agenda (codcliente) values ('C2001.1')"));
  // A process whose client is missing: the plan gives it a client of its own.
  Executar(ligacao, QStringLiteral("insert into processos (codprocesso, codcliente) values ('2001.9', 'C2009.9')"));
  const auto janela = Janela();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.descricao);
    // Each trigger is created just before its run; falhar_plano is dropped after the first case so
    // the second run gets past the plan, and "if exists" keeps that drop harmless after the second
    // case.
    Executar(ligacao, QString::fromUtf8(c.sql));
    interacao.mensagens.clear();
    interacao.respostas = {Resposta::Sim};
    Processar(*janela);
    // Exactly one message, holding the trigger's text.
    ASSERT_EQ(interacao.mensagens.size(), 1);
    EXPECT_TRUE(interacao.mensagens[0].texto.contains(QString::fromUtf8(c.descricao)))
        << interacao.mensagens[0].texto.toStdString();
    Executar(ligacao, QStringLiteral("drop trigger if exists falhar_plano"));
  }
  // Nothing converted; the plan of the second run gave the process without client its own
  // client, as a continuation will find it.
  EXPECT_EQ(
      LinhasConsulta(ligacao, QStringLiteral("select count(*) from clientes where codcliente like 'C%'")),
      QStringList{"3"});
}

// The menu command opens the window inside the frame, initialised; "Sair" closes it and
// the next command makes a new one.
TEST_F(NumeracaoJanela, AbertaPeloMenuEFechadaPorSair) {
  frmPrincipal principal({}, &interacao);
  principal.show();
  // Registers the console windows before the tool is dispatched by name, so "MudarNumeracao" can
  // open frmMudarNumeracao.
  RegistarJanelasConsola(principal);
  principal.DespacharFerramenta(QStringLiteral("MudarNumeracao"));
  // A QPointer becomes null once the window is deleted, which the wait after "Sair" relies on.
  QPointer<frmMudarNumeracao> janela = principal.findChild<frmMudarNumeracao*>();
  ASSERT_TRUE(janela);
  EXPECT_TRUE(janela->isVisible());
  EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(janela->parentWidget()));
  // campo6 preselected shows the menu path ran Init.
  EXPECT_EQ(Controlo<QComboBox>(*janela, "cbCampoClientes")->currentText(), QStringLiteral("campo6"));

  QTest::mouseClick(Controlo<QPushButton>(*janela, "Command1"), Qt::LeftButton);
  // The window is deleted later, not during the click, so the test waits up to 5 seconds for it to
  // go.
  EXPECT_TRUE(QTest::qWaitFor([&] { return janela.isNull(); }, 5000));
  principal.DespacharFerramenta(QStringLiteral("MudarNumeracao"));
  // A second dispatch after closing makes a new window.
  EXPECT_TRUE(principal.findChild<frmMudarNumeracao*>());
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste::numeracao
