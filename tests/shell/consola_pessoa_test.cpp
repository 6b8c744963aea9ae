// The console as a person meets it: errors explained, standard texts in Portuguese, the
// connection tried before it is saved, forms that keep their shape, previews that list.
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include "foundation/TraducoesQt.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/InteracaoJanela.h"
#include "foundation/ui/Previsao.h"
#include "foundation/ui/TamanhoJanela.h"
#include "shell/AmbienteShell.h"
#include "shell/frmLoginBD.h"
#include "shell/frmPrincipal.h"
#include "support/BaseDadosTeste.h"

namespace tabrivo::teste {
namespace {

// A port of this machine on which nothing listens (a privileged one, never the sandbox's).
QString PortaFechada() { return QStringLiteral("1"); }

TEST(ErrosExplicados, CadaErroConhecidoTemAFraseEOTextoDoServidorPorBaixo) {
  const struct {
    long numero;
    const char* texto;
    const char* inicioFrase;  // empty: left as it is
  } casos[] = {
      {2002, "Can't connect to server on '127.0.0.1' (115)", "Não foi possível ligar ao servidor"},
      {2003, "Can't connect to server on '127.0.0.1' (111)", "Não foi possível ligar ao servidor"},
      {1045, "Access denied for user 'x'@'localhost' (using password: YES)", "O servidor de base de dados recusou"},
      {1049, "Unknown database 'nada'", "A base de dados indicada não existe"},
      // A restore's client prints the number in its text; the program's error carries 9000.
      {9000, "ERROR 1007 (HY000) at line 22: Can't create database 'b'; database exists",
       "A base de dados já existe"},
      {9000, "mariadb-dump: Got error: 1045: \"Access denied for user 'r'\" when trying to connect",
       "O servidor de base de dados recusou"},
      // Known by its wording only (the query window's errors come without their number).
      {9000, "You have an error in your SQL syntax; check the manual near 'selec 1' at line 1",
       "O servidor não aceitou a instrução SQL"},
      {9000, "Tem de seleccionar pelo menos uma base de dados", ""},
      {4321, "Something the console does not know", ""},
  };
  for (const auto& c : casos) {
    const QString texto = QString::fromUtf8(c.texto);
    const QString explicado = ui::ExplicarErro(c.numero, texto);
    SCOPED_TRACE(explicado.toStdString());
    if (!*c.inicioFrase) {
      EXPECT_EQ(explicado, texto);
      continue;
    }
    EXPECT_TRUE(explicado.startsWith(QString::fromUtf8(c.inicioFrase)));
    EXPECT_TRUE(explicado.endsWith(QStringLiteral("\n\nMensagem do servidor:\n") + texto));
    // Explaining twice does not stack the sentence.
    EXPECT_EQ(ui::ExplicarErro(c.numero, explicado), explicado);
  }
}

// The real driver's errors: a port where no server listens, and a statement the server
// cannot parse.
class ErrosServidor : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }
};

TEST_F(ErrosServidor, LigacaoRecusadaEErroDeSqlChegamExplicados) {
  clsLigacaoBD errada = definicoes;
  errada.setServidor(QStringLiteral("127.0.0.1"));
  errada.setPorta(PortaFechada());
  try {
    AbrirLigacao(errada);
    FAIL() << "a closed port was accepted";
  } catch (const ErroTabrivo& e) {
    const QString texto = ui::ExplicarErro(e);
    EXPECT_TRUE(texto.contains(QStringLiteral("Verifique em \"Ficheiro > Ligação à Base de Dados\" o servidor e a porta")))
        << texto.toStdString();
    EXPECT_TRUE(texto.endsWith(e.Descricao())) << texto.toStdString();
  }
  try {
    Executar(ligacao, QStringLiteral("selec 1"));
    FAIL() << "a wrong statement was accepted";
  } catch (const ErroTabrivo& e) {
    EXPECT_EQ(e.Numero(), 1064);
    const QString texto = ui::ExplicarErro(e);
    EXPECT_TRUE(texto.startsWith(QStringLiteral("O servidor não aceitou a instrução SQL"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("selec 1"))) << texto.toStdString();
  }
}

// The connection dialog tries the settings as typed, says how it went, and saves nothing.
class ConsolaLigacao : public AmbienteShell {};

TEST_F(ConsolaLigacao, TestarLigacaoAntesDeGuardar) {
  const clsLigacaoBD servidor = DefinicoesServidor();
  frmLoginBD janela(&interacao);
  janela.show();
  auto escrever = [&](const char* caixa, const QString& texto) { Controlo<QLineEdit>(janela, caixa)->setText(texto); };
  escrever("txtServidor", servidor.Servidor());
  escrever("txtUtilizador", servidor.Utilizador());
  escrever("txtPassword", servidor.Password());
  escrever("txtBasedados", QString());
  auto* testar = Controlo<QPushButton>(janela, "Command3");
  EXPECT_TRUE(testar->isVisibleTo(&janela));

  escrever("txtPorta", PortaFechada());
  QTest::mouseClick(testar, Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 1);
  const QString falhou = interacao.mensagens[0].texto;
  EXPECT_TRUE(falhou.startsWith(QStringLiteral("A ligação com estas definições falhou.\n\nNão foi possível ligar")))
      << falhou.toStdString();

  escrever("txtPorta", servidor.Porta());
  QTest::mouseClick(testar, Qt::LeftButton);
  ASSERT_EQ(interacao.mensagens.size(), 2);
  EXPECT_TRUE(interacao.mensagens[1].texto.startsWith(QStringLiteral("Ligação efectuada com sucesso")))
      << interacao.mensagens[1].texto.toStdString();

  // Trying is not saving: the dialog stays, the settings and the file are untouched.
  EXPECT_TRUE(janela.isVisible());
  EXPECT_EQ(LigacaoBD().Porta(), clsLigacaoBD().Porta());
  EXPECT_FALSE(QFile::exists(FicheiroIni));
}

// Qt's own buttons speak Portuguese once its translations are loaded.
TEST(TraducoesQt, BotoesPadraoEmPortugues) {
  ASSERT_TRUE(CarregarTraducoesQt()) << "Qt's Portuguese translations are not installed";
  QMessageBox caixa(QMessageBox::Question, QString(), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(caixa.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
  EXPECT_EQ(caixa.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
  EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
  // The rest of the suite keeps Qt's own texts.
  for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

// A form stretched over a maximized frame keeps a readable width, centred, at the top.
TEST(FormularioAjustado, LarguraLimitadaEConteudoEmCima) {
  QWidget janela;
  auto* grelha = new QGridLayout(&janela);
  auto* caixa = new QLineEdit(&janela);
  grelha->addWidget(new QLabel(QStringLiteral("Servidor"), &janela), 0, 0);
  grelha->addWidget(caixa, 0, 1);
  grelha->addWidget(new QLineEdit(&janela), 1, 1);
  ui::AjustarFormulario(&janela, 600);
  janela.resize(1300, 900);
  janela.show();
  QCoreApplication::processEvents();
  const QRect r = caixa->geometry();
  EXPECT_LE(r.right() - grelha->itemAtPosition(0, 0)->geometry().left(), 600);
  EXPECT_GT(r.left(), 300);  // centred, not stuck at the left
  EXPECT_LT(r.top(), 60);    // at the top, not spread over the height

  // Small again, it fills the window as before.
  janela.resize(400, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(janela.size(), QSize(400, 200));
  EXPECT_LT(caixa->geometry().left(), 200);
  EXPECT_GT(caixa->geometry().width(), 150);

  // In a frame: maximized, then restored, the window gets its own size back.
  QMdiArea mdi;
  mdi.resize(1300, 900);
  mdi.show();
  auto* form = new QWidget;
  auto* g = new QGridLayout(form);
  g->addWidget(new QLabel(QStringLiteral("Porta"), form), 0, 0);
  g->addWidget(new QLineEdit(form), 0, 1);
  ui::AjustarFormulario(form, 600);
  QMdiSubWindow* sub = mdi.addSubWindow(form);
  sub->resize(500, 200);
  sub->show();
  QCoreApplication::processEvents();
  sub->showMaximized();
  QCoreApplication::processEvents();
  sub->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(sub->size(), QSize(500, 200));
  sub->resize(450, 150);
  QCoreApplication::processEvents();
  EXPECT_EQ(sub->size(), QSize(450, 150));
}

// A tool window opens in the frame at the size its content needs (or was given), within the
// frame, its title readable.
TEST_F(ConsolaLigacao, JanelaAbreComOTamanhoDoSeuConteudo) {
  frmPrincipal principal({}, &interacao);
  principal.resize(1280, 800);
  principal.show();
  principal.RegistarJanela(QStringLiteral("PastasSemCliente"), [](QWidget* pai, Interacao*) {
    auto w = std::make_unique<QWidget>(pai);
    w->setWindowTitle(QStringLiteral("Uma janela com um título bastante comprido para a largura"));
    new QGridLayout(w.get());
    w->resize(900, 600);  // the size it asks for
    return w;
  });
  principal.RegistarJanela(QStringLiteral("MudarNumeracao"), [](QWidget* pai, Interacao*) {
    auto w = std::make_unique<QWidget>(pai);
    w->resize(3000, 3000);
    return w;
  });
  auto* mdi = Controlo<QMdiArea>(principal, "mdiJanelas");
  principal.DespacharFerramenta(QStringLiteral("PastasSemCliente"));
  QWidget* janela = mdi->activeSubWindow()->widget();
  EXPECT_GE(janela->width(), 900);
  EXPECT_GE(janela->height(), 600);
  EXPECT_GE(janela->width(), janela->fontMetrics().horizontalAdvance(janela->windowTitle()));

  principal.DespacharFerramenta(QStringLiteral("MudarNumeracao"));
  EXPECT_LE(mdi->activeSubWindow()->width(), mdi->viewport()->width());
  EXPECT_LE(mdi->activeSubWindow()->height(), mdi->viewport()->height());
}

// The preview with the window's own message boxes: a dialog that lists the rows per
// table and the folders; with any other Interacao, the same as text.
TEST(PrevisaoDeExecucao, DialogoListaTudoETextoParaOutros) {
  ui::Previsao p;
  p.resumo = QStringLiteral("Processos a mover: 2");
  p.linhas = {{QStringLiteral("processos"), 2}, {QStringLiteral("agenda"), 0}, {QStringLiteral("arqdoc.caminho"), 5}};
  for (int i = 0; i < 30; ++i) p.pastas << QStringLiteral("a%1 -> b%1").arg(i);

  InteracaoTeste teste;
  teste.respostas = {Resposta::Sim};
  EXPECT_EQ(ui::PerguntarPrevisao(teste, nullptr, QStringLiteral("T"), p, QStringLiteral("Confirma?")),
            Resposta::Sim);
  ASSERT_EQ(teste.perguntas.size(), 1);
  const QString texto = teste.perguntas[0];
  EXPECT_TRUE(texto.startsWith(QStringLiteral("Processos a mover: 2\n\nLinhas a mudar por tabela:\n  processos: 2\n"
                                              "  arqdoc.caminho: 5\n\nPastas a mudar (30):\n  a0 -> b0")))
      << texto.toStdString();
  EXPECT_TRUE(texto.contains(QStringLiteral("… e mais 10"))) << texto.toStdString();
  EXPECT_TRUE(texto.endsWith(QStringLiteral("\n\nConfirma?")));

  InteracaoJanela janela;
  int tabelas = -1, pastas = -1;
  QString pergunta;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    if (!d || d->objectName() != QLatin1String("dlgPrevisao")) {
      ADD_FAILURE() << "no preview dialog";
      if (d) d->close();
      return;
    }
    tabelas = Controlo<QTreeWidget>(*d, "tvLinhas")->topLevelItemCount();
    pastas = Controlo<QListWidget>(*d, "lstPastas")->count();
    pergunta = Controlo<QLabel>(*d, "lblPergunta")->text();
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::No)->click();
  });
  EXPECT_EQ(ui::PerguntarPrevisao(janela, nullptr, QStringLiteral("T"), p, QStringLiteral("Confirma?")),
            Resposta::Nao);
  EXPECT_EQ(tabelas, 2);
  EXPECT_EQ(pastas, 30);
  EXPECT_EQ(pergunta, QStringLiteral("Confirma?"));
}

}  // namespace
}  // namespace tabrivo::teste
