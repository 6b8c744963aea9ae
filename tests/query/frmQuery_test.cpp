// The query window, offscreen, against the test server.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "ApoioQuery.h"
#include "foundation/ErroTabrivo.h"
#include "query/frmQuery.h"
#include "shell/frmPrincipal.h"
#include "shell/frmPrincipalJanelas.h"
#include "support/InteracaoTeste.h"

namespace tabrivo::teste {
namespace {

// Answers the file dialogs that open meanwhile: with caminho, or cancels when it is empty.
// The dialog's question whether to replace a file that exists is answered "Yes".
class RespostaDialogo {
 public:
  // Both timers fire inside the modal dialog's own event loop, so trigger() on the action returns
  // only once the dialog has closed; the object must therefore exist before the trigger, and its
  // timers stop when it goes out of scope.
  explicit RespostaDialogo(QString caminho) : caminho_(std::move(caminho)) {
    // The question opens while the file dialog's answer is still running in the first
    // timer, which does not fire again until that returns: a second timer answers it.
    QObject::connect(&relogioPerguntas_, &QTimer::timeout, [this] {
      auto* pergunta = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // With no message box open, sim stays null and nothing is clicked.
      if (QAbstractButton* sim = pergunta ? pergunta->button(QMessageBox::Yes) : nullptr) {
        ++substituir;
        sim->click();
      }
    });
    relogioPerguntas_.start(20);
    QObject::connect(&relogio_, &QTimer::timeout, [this] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // Ticks with no visible file dialog, such as those before it opens, do nothing.
      if (!d || !d->isVisible()) return;
      if (!caminho_.isEmpty()) {
        // Typed as a person would: the folder, then the name.
        if (!d->selectedFiles().contains(caminho_)) {
          d->setDirectory(QFileInfo(caminho_).path());
          if (auto* nome = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nome->setText(QFileInfo(caminho_).fileName());
          return;
        }
      }
      ++abertos;
      titulo = d->windowTitle();
      // An empty caminho cancels the dialog; otherwise the virtual accept called through QDialog
      // still runs the file dialog's own accept, which is where the question about an existing
      // file comes from.
      if (caminho_.isEmpty())
        d->reject();
      else
        static_cast<QDialog*>(d)->accept();
    });
    relogio_.start(20);
  }
  // Counts the file dialogs answered, either accepted or cancelled.
  int abertos = 0;
  int substituir = 0;  // questions whether to replace a file
  // Title of the last file dialog answered.
  QString titulo;

 private:
  QString caminho_;
  QTimer relogio_;
  QTimer relogioPerguntas_;
};

class JanelaQuery : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }

  void SetUp() override {
    BaseDadosTeste::SetUp();
    Executar(ligacao, QStringLiteral("create table clientes (codcliente varchar(10) not null primary key, "
                                     "nome varchar(40))"));
    Executar(ligacao, QStringLiteral("create table processos (codprocesso varchar(12), codcliente int(11))"));
    Executar(ligacao, QStringLiteral("insert into clientes values ('0001', 'Ana'), ('0002', null)"));
    // LigacaoBD() holds process-wide settings, so the previous value is kept here and put back in
    // TearDown, leaving later tests untouched by this fixture or by the password change in
    // FrameCommands.
    anterior_ = LigacaoBD();
    LigacaoBD() = definicoes;
  }

  void TearDown() override {
    LigacaoBD() = anterior_;
    BaseDadosTeste::TearDown();
  }

  // ligarMysql opens the window on the mysql database instead, as the caption test shows.
  std::unique_ptr<frmQuery> Abrir(bool ligarMysql = false) {
    auto janela = std::make_unique<frmQuery>(&interacao);
    janela->Init(ligarMysql);
    janela->show();
    return janela;
  }

  // Runs the editor's text with F5 and waits for the end.
  static void Correr(frmQuery& janela, const QString& sql, Qt::KeyboardModifiers teclas = Qt::NoModifier) {
    auto* editor = Controlo<QPlainTextEdit>(janela, "txtQuery");
    editor->setPlainText(sql);
    // The key is sent to the editor itself; Esperar then polls EmCurso, so the results are in
    // place before the checks that follow.
    QTest::keyClick(editor, Qt::Key_F5, teclas);
    Esperar(janela);
  }

  static void Esperar(frmQuery& janela) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !janela.EmCurso(); }, 20000));
  }

  static QString Estado(const frmQuery& janela) { return Controlo<QLabel>(janela, "Msg")->text(); }
  static QString Mensagem(const frmQuery& janela) {
    auto* m = Controlo<QPlainTextEdit>(janela, "txtMensagens");
    // Gives "(escondida)" for a hidden pane, so a hidden pane cannot pass for an empty visible
    // one.
    return m->isVisible() ? m->toPlainText() : QStringLiteral("(escondida)");
  }
  static bool GrelhaVisivel(const frmQuery& janela) {
    return Controlo<QTableView>(janela, "Grelha")->isVisible();
  }
  static QString Celula(const frmQuery& janela, int linha, int coluna) {
    const QAbstractItemModel* m = Controlo<QTableView>(janela, "Grelha")->model();
    return m->data(m->index(linha, coluna)).toString();
  }

  qint64 LigacoesAbertas() {
    // Counts connections to the test database other than the fixture's own, which leaves the ones
    // the windows opened.
    QSqlQuery q = Executar(ligacao,
                           QStringLiteral("select count(*) from information_schema.processlist "
                                          "where db = ? and id <> connection_id()"),
                           {basedados});
    return q.next() ? q.value(0).toLongLong() : -1;
  }

  InteracaoTeste interacao;

 private:
  clsLigacaoBD anterior_;
};

// QTreeWidgetItemIterator visits every item at every depth, so this finds the first node whose
// UserRole key matches, or nullptr; the const_cast is there because the iterator takes a non-const
// tree.
QTreeWidgetItem* No(const QTreeWidget& arvore, const QString& chave) {
  for (QTreeWidgetItemIterator i(const_cast<QTreeWidget*>(&arvore)); *i; ++i)
    if ((*i)->data(0, Qt::UserRole).toString() == chave) return *i;
  return nullptr;
}

TEST_F(JanelaQuery, ControlsCaptionAndTableTree) {
  auto janela = Abrir();
  EXPECT_EQ(janela->windowTitle(), QStringLiteral("Query (") + basedados + ")");
  EXPECT_EQ(Controlo<QAction>(*janela, "Executar")->text(), "Executar");
  EXPECT_EQ(Controlo<QAction>(*janela, "ExportarXML")->text(), "Exportar Para XML");
  EXPECT_EQ(Controlo<QAction>(*janela, "Select")->text(), "Executar Select");
  // The popup holds the Select action and no other.
  EXPECT_EQ(Controlo<QMenu>(*janela, "mnuPopup")->actions(),
            QList<QAction*>{Controlo<QAction>(*janela, "Select")});
  EXPECT_EQ(Controlo<QPlainTextEdit>(*janela, "txtQuery")->font().family(), "Courier New");
  EXPECT_EQ(Controlo<QSplitter>(*janela, "sepVertical")->orientation(), Qt::Horizontal);
  EXPECT_EQ(Controlo<QSplitter>(*janela, "sepHorizontal")->orientation(), Qt::Vertical);
  EXPECT_TRUE(Estado(*janela).isEmpty());

  const auto* arvore = Controlo<QTreeWidget>(*janela, "tvTabelas");
  ASSERT_EQ(arvore->topLevelItemCount(), 1);
  const QTreeWidgetItem* raiz = arvore->topLevelItem(0);
  EXPECT_EQ(raiz->data(0, Qt::UserRole).toString(), "ROOT");
  EXPECT_EQ(raiz->text(0), basedados);
  EXPECT_TRUE(raiz->font(0).bold());

  // Tables in the server's order, each with its columns as name(type).
  QStringList nos;
  for (int t = 0; t < raiz->childCount(); ++t) {
    const QTreeWidgetItem* tabela = raiz->child(t);
    EXPECT_TRUE(tabela->font(0).bold());
    EXPECT_EQ(tabela->foreground(0).color(), QColor(Qt::blue));
    nos << tabela->data(0, Qt::UserRole).toString() + "|" + tabela->text(0);
    for (int c = 0; c < tabela->childCount(); ++c) {
      const QTreeWidgetItem* campo = tabela->child(c);
      EXPECT_EQ(campo->foreground(0).color(), QColor(128, 128, 128));
      EXPECT_FALSE(campo->font(0).bold());
      nos << "  " + campo->data(0, Qt::UserRole).toString() + "|" + campo->text(0);
    }
  }
  // Keys follow TABELA_<table> and CAMPO_<column>_<table>, so the same column name in two tables
  // still gets distinct keys.
  EXPECT_EQ(nos,
            QStringList({"TABELA_clientes|clientes", "  CAMPO_codcliente_clientes|codcliente(varchar(10))",
                         "  CAMPO_nome_clientes|nome(varchar(40))", "TABELA_processos|processos",
                         "  CAMPO_codprocesso_processos|codprocesso(varchar(12))",
                         "  CAMPO_codcliente_processos|codcliente(int(11))"}));

  // A second window on the mysql database shows that the tree lists that database's tables
  // instead.
  auto sistema = Abrir(true);
  EXPECT_EQ(sistema->windowTitle(), "Query (mysql)");
  const auto* arvoreSistema = Controlo<QTreeWidget>(*sistema, "tvTabelas");
  EXPECT_EQ(arvoreSistema->topLevelItem(0)->text(0), "mysql");
  EXPECT_NE(No(*arvoreSistema, "TABELA_user"), nullptr);
}

// F5 runs with any modifier; a selection runs alone, its line breaks kept.
TEST_F(JanelaQuery, F5RunsTheSelectionOrTheWholeText) {
  auto janela = Abrir();
  auto* editor = Controlo<QPlainTextEdit>(*janela, "txtQuery");
  const struct {
    const char* texto;
    const char* seleccao;  // null: nothing selected
    Qt::KeyboardModifiers teclas;
    const char* esperado;
  } casos[] = {
      {"select 'todo' as r", nullptr, Qt::NoModifier, "todo"},
      {"select 'um' as r\nselect 'dois' as r", "select 'dois' as r", Qt::ShiftModifier, "dois"},
      {"lixo\n\nselect\n'tres' as r\nlixo", "\nselect\n'tres' as r", Qt::ControlModifier, "tres"},
      {"\nselect 'quatro' as r", nullptr, Qt::ControlModifier | Qt::ShiftModifier, "quatro"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    editor->setPlainText(QString::fromUtf8(c.texto));
    if (c.seleccao) {
      const QString parte = QString::fromUtf8(c.seleccao);
      const int inicio = int(editor->toPlainText().indexOf(parte));
      ASSERT_GE(inicio, 0);
      QTextCursor cursor = editor->textCursor();
      cursor.setPosition(inicio);
      cursor.setPosition(inicio + int(parte.size()), QTextCursor::KeepAnchor);
      editor->setTextCursor(cursor);
    }
    QTest::keyClick(editor, Qt::Key_F5, c.teclas);
    Esperar(*janela);
    EXPECT_EQ(Mensagem(*janela), "(escondida)");
    EXPECT_EQ(Estado(*janela), "1 Registo(s).");
    EXPECT_EQ(Celula(*janela, 0, 0), c.esperado);
  }
}

TEST_F(JanelaQuery, GridOrMessageAndTheCounts) {
  auto janela = Abrir();
  const auto* grelha = Controlo<QTableView>(*janela, "Grelha");

  Correr(*janela, "select * from clientes order by codcliente");
  EXPECT_EQ(Estado(*janela), "2 Registo(s).");
  EXPECT_TRUE(GrelhaVisivel(*janela));
  EXPECT_EQ(Mensagem(*janela), "(escondida)");
  EXPECT_EQ(grelha->model()->headerData(1, Qt::Horizontal).toString(), "nome");
  EXPECT_EQ(Celula(*janela, 0, 1), "Ana");
  EXPECT_EQ(Celula(*janela, 1, 1), "");  // Null
  // Columns fit the rows shown.
  EXPECT_GE(grelha->columnWidth(1), grelha->horizontalHeader()->sectionSizeHint(1));

  Correr(*janela, "update clientes set nome = 'Rui'");
  EXPECT_EQ(Estado(*janela), "2 Registo(s) afectado(s).");
  // A command hides the grid and shows a success text in the message pane in its place.
  EXPECT_FALSE(GrelhaVisivel(*janela));
  EXPECT_EQ(Mensagem(*janela), "Query executada com sucesso");

  Correr(*janela, "SHOW tables");
  EXPECT_EQ(Estado(*janela), "2 Registo(s).");
  EXPECT_TRUE(GrelhaVisivel(*janela));
  // A later row result empties the message text left by the command.
  EXPECT_TRUE(Controlo<QPlainTextEdit>(*janela, "txtMensagens")->toPlainText().isEmpty());

  Correr(*janela, "select * from nao_existe");
  // A server error clears the count, hides the grid and shows the server's text.
  EXPECT_EQ(Estado(*janela), "");
  EXPECT_FALSE(GrelhaVisivel(*janela));
  EXPECT_TRUE(Mensagem(*janela).contains("nao_existe' doesn't exist")) << Mensagem(*janela).toStdString();

  // Many rows come in blocks; the count follows them to the end.
  Correr(*janela, "select seq, repeat('x', seq % 7) from seq_1_to_30000");
  EXPECT_EQ(Estado(*janela), "30000 Registo(s).");
  EXPECT_EQ(grelha->model()->rowCount(), 30000);
  EXPECT_EQ(Celula(*janela, 29999, 0), "30000");
  // No message box was raised along the way, since interacao records every one.
  EXPECT_TRUE(interacao.mensagens.isEmpty());
}

TEST_F(JanelaQuery, PopupOnlyOnTableNodesRunsSelectAll) {
  auto janela = Abrir();
  auto* arvore = Controlo<QTreeWidget>(*janela, "tvTabelas");
  auto* popup = Controlo<QMenu>(*janela, "mnuPopup");
  // Expanding the tree gives the column nodes visible rectangles to click on.
  arvore->expandAll();
  // Right-clicks the node's centre and reports whether the popup opened; EXPECT_NE rather than
  // ASSERT, because a fatal failure could not leave the lambda with a bool.
  auto clicarDireito = [&](const char* chave) {
    QTreeWidgetItem* no = No(*arvore, QString::fromLatin1(chave));
    EXPECT_NE(no, nullptr);
    QTest::mouseClick(arvore->viewport(), Qt::RightButton, {}, arvore->visualItemRect(no).center());
    return popup->isVisible();
  };
  for (const char* chave : {"ROOT", "CAMPO_nome_clientes", "CAMPO_codprocesso_processos"}) {
    SCOPED_TRACE(chave);
    EXPECT_FALSE(clicarDireito(chave));
  }
  ASSERT_TRUE(clicarDireito("TABELA_processos"));
  // Closing the popup between clicks lets the next check see only what that click opened.
  popup->close();
  ASSERT_TRUE(clicarDireito("TABELA_clientes"));
  // Select writes a select * of the clicked table into the editor, the name in backticks, and runs
  // it.
  Controlo<QAction>(*janela, "Select")->trigger();
  popup->close();
  Esperar(*janela);
  EXPECT_EQ(Controlo<QPlainTextEdit>(*janela, "txtQuery")->toPlainText(), "select * from `clientes`");
  EXPECT_EQ(Estado(*janela), "2 Registo(s).");
  EXPECT_TRUE(GrelhaVisivel(*janela));
}

TEST_F(JanelaQuery, ExportToXml) {
  auto janela = Abrir();
  auto* exportar = Controlo<QAction>(*janela, "ExportarXML");
  const QString caminho = pasta->filePath("clientes.xml");

  {  // Nothing run yet: nothing happens.
    RespostaDialogo resposta(caminho);
    exportar->trigger();
    QTest::qWait(100);
    EXPECT_EQ(resposta.abertos, 0);
    EXPECT_TRUE(interacao.mensagens.isEmpty());
  }

  Correr(*janela, "select codcliente, nome, count(*) from clientes group by codcliente order by codcliente");
  {  // Cancelled dialog.
    RespostaDialogo resposta{QString()};
    exportar->trigger();
    EXPECT_EQ(resposta.abertos, 1);
    EXPECT_EQ(resposta.titulo, "Save As");
    // A cancelled dialog is reported as a failed save, and no file is written.
    EXPECT_EQ(interacao.Textos(), QStringList{"Erro na gravação do ficheiro"});
    EXPECT_FALSE(QFile::exists(caminho));
  }
  interacao.mensagens.clear();
  {
    RespostaDialogo resposta(caminho);
    exportar->trigger();
    EXPECT_EQ(resposta.abertos, 1);
  }
  EXPECT_TRUE(interacao.mensagens.isEmpty()) << interacao.Textos().join('\n').toStdString();
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader leitor(f.readAll());
  QStringList linhas;
  // Rows are the z:row elements of the #RowsetSchema namespace; a Null column is left out of the
  // attributes, and count(*) is written under the name c2.
  while (!leitor.atEnd())
    if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == QLatin1String("row") &&
        leitor.namespaceUri() == QLatin1String("#RowsetSchema"))
      linhas << QStringList({leitor.attributes().value("codcliente").toString(),
                             leitor.attributes().hasAttribute("nome")
                                 ? leitor.attributes().value("nome").toString()
                                 : QStringLiteral("(nulo)"),
                             leitor.attributes().value("c2").toString()})
                    .join('|');
  EXPECT_FALSE(leitor.hasError()) << leitor.errorString().toStdString();
  EXPECT_EQ(linhas, QStringList({"0001|Ana|1", "0002|(nulo)|1"}));
  f.close();

  // Over the same file: the dialog asks, the person agrees, the file is replaced.
  Correr(*janela, "select codcliente from clientes where codcliente = '0002'");
  {
    RespostaDialogo resposta(caminho);
    exportar->trigger();
    EXPECT_EQ(resposta.abertos, 1);
    EXPECT_EQ(resposta.substituir, 1);
  }
  EXPECT_TRUE(interacao.mensagens.isEmpty()) << interacao.Textos().join('\n').toStdString();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray substituido = f.readAll();
  f.close();
  // The replaced file holds only the new single row, and with no nome column selected no nome
  // attribute appears.
  EXPECT_EQ(substituido.count("<z:row "), 1) << substituido.toStdString();
  EXPECT_TRUE(substituido.contains("codcliente='0002'") || substituido.contains("codcliente=\"0002\""))
      << substituido.toStdString();
  EXPECT_FALSE(substituido.contains("nome")) << substituido.toStdString();
  // The exported file is left unreadable by group and others.
  EXPECT_EQ(QFile::permissions(caminho) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());

  // A command has no rows to write.
  Correr(*janela, "update clientes set nome = 'x' where codcliente = '0009'");
  {
    RespostaDialogo resposta(pasta->filePath("comando.xml"));
    exportar->trigger();
    EXPECT_EQ(resposta.abertos, 1);
  }
  EXPECT_EQ(interacao.Textos(), QStringList{"Erro na gravação do ficheiro"});
  EXPECT_FALSE(QFile::exists(pasta->filePath("comando.xml")));
}

TEST_F(JanelaQuery, EscapeStopsTheRunningStatement) {
  auto janela = Abrir();
  auto* editor = Controlo<QPlainTextEdit>(*janela, "txtQuery");
  editor->setPlainText("select sleep(30)");
  QTest::keyClick(editor, Qt::Key_F5);
  // The statement runs in the background: right after F5 it is in progress, Parar is enabled and
  // Executar disabled.
  EXPECT_TRUE(janela->EmCurso());
  EXPECT_TRUE(Controlo<QAction>(*janela, "Parar")->isEnabled());
  EXPECT_FALSE(Controlo<QAction>(*janela, "Executar")->isEnabled());
  QTest::qWait(500);
  QTest::keyClick(editor, Qt::Key_F5);  // ignored while it runs
  QTest::keyClick(editor, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !janela->EmCurso(); }, 5000));
  // The interruption shows the server's message and no count, and afterwards a new statement runs
  // normally on the same window.
  EXPECT_EQ(Mensagem(*janela), "Query execution was interrupted");
  EXPECT_EQ(Estado(*janela), "");
  EXPECT_FALSE(Controlo<QAction>(*janela, "Parar")->isEnabled());

  Correr(*janela, "select 1");
  EXPECT_EQ(Estado(*janela), "1 Registo(s).");
}

TEST_F(JanelaQuery, ClosingMidRunReleasesTheConnection) {
  auto janela = Abrir();
  // Opening a window holds exactly one connection of its own to the test database.
  EXPECT_EQ(LigacoesAbertas(), 1);
  auto* editor = Controlo<QPlainTextEdit>(*janela, "txtQuery");
  editor->setPlainText("select sleep(30)");
  QTest::keyClick(editor, Qt::Key_F5);
  QTest::qWait(300);
  // Destroying the window while sleep(30) runs must free its connection within 5 s, well before
  // the sleep would end.
  janela.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return LigacoesAbertas() == 0; }, 5000));
}

// The frame's two commands: a new window each time, and none when Init fails.
TEST_F(JanelaQuery, FrameCommands) {
  frmPrincipal principal({}, &interacao);
  RegistarJanelasConsola(principal);
  auto* mdi = Controlo<QMdiArea>(principal, "mdiJanelas");
  // Each dispatch opens a new subwindow even when one with the same caption already exists.
  principal.DespacharFerramenta("QueryBD");
  principal.DespacharFerramenta("QueryBD");
  principal.DespacharFerramenta("QueryBD_Mysql");
  QStringList titulos;
  for (QMdiSubWindow* s : mdi->subWindowList()) titulos << s->widget()->windowTitle();
  const QString titulo = QStringLiteral("Query (") + basedados + ")";
  EXPECT_EQ(titulos, QStringList({titulo, titulo, "Query (mysql)"}));
  EXPECT_TRUE(interacao.mensagens.isEmpty());

  // A wrong password makes Init fail: no subwindow is added, and exactly one message carries the
  // server's Access denied text with an empty title.
  LigacaoBD().setPassword("errada");
  principal.DespacharFerramenta("QueryBD");
  EXPECT_EQ(mdi->subWindowList().size(), 3);
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_TRUE(interacao.mensagens[0].texto.contains("Access denied"))
      << interacao.mensagens[0].texto.toStdString();
  EXPECT_TRUE(interacao.mensagens[0].titulo.isEmpty());
}

}  // namespace
}  // namespace tabrivo::teste
