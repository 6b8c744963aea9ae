// The backup and restore windows offscreen, with the real clients and server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dbadmin/AmbienteCopia.h"
#include "dbadmin/ComandosCopia.h"
#include "dbadmin/ProcessosFilhos.h"
#include "dbadmin/frmEfectuarCopia.h"
#include "dbadmin/frmReporCopia.h"
#include "foundation/ErroTabrivo.h"
#include "foundation/modIni.h"
#include "support/InteracaoTeste.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// Fixture for the backup and restore windows; interacao records every message instead of showing
// it.
class JanelasCopia : public AmbienteCopia {
 protected:
  static void Clicar(const QObject& janela, const char* botao) {
    // Controlo looks up a child widget by its object name.
    QTest::mouseClick(Controlo<QPushButton>(janela, botao), Qt::LeftButton);
  }

  // The selected texts, in list order.
  static QStringList Seleccionadas(QListWidget* lista) {
    QStringList r;
    for (int i = 0; i < lista->count(); ++i)
      if (lista->item(i)->isSelected()) r << lista->item(i)->text();
    return r;
  }

  static void Seleccionar(QListWidget* lista, const QStringList& nomes) {
    // Clears first, so the selection becomes exactly nomes. The ASSERT returns only from this
    // helper, not from the test.
    lista->clearSelection();
    for (const QString& n : nomes) {
      const QList<QListWidgetItem*> itens = lista->findItems(n, Qt::MatchExactly);
      ASSERT_EQ(itens.size(), 1) << n.toStdString();
      itens.constFirst()->setSelected(true);
    }
  }

  static QString Log(const QObject& janela) {
    return Controlo<QPlainTextEdit>(janela, "txtLog")->toPlainText();
  }

  // The window is usable again: input enabled, no animation, normal pointer.
  static void ExpectDesbloqueada(const QObject& janela, const char* moldura) {
    EXPECT_TRUE(Controlo<QFrame>(janela, moldura)->isEnabled());
    EXPECT_FALSE(Controlo<QFrame>(janela, "Frame2")->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  InteracaoTeste interacao;
};

TEST_F(JanelasCopia, BackupWindowControlsAndSelectionButtons) {
  // Written before the window is built, so Init fills txtDirectoria from it.
  ASSERT_TRUE(EscreverIni(FicheiroIni, QStringLiteral("COPIAS"), QStringLiteral("Caminho"), pasta->path()));
  frmEfectuarCopia janela(&interacao);
  // Init fills the database list; the test below shows that calling it again clears the log.
  janela.Init();
  janela.show();
  EXPECT_EQ(janela.windowTitle(), "Cópia de Segurança");
  const std::pair<const char*, const char*> textos[] = {
      {"Command1", "..."},
      {"Command2", "Sair"},
      {"Command3", "Eliminar Selecção"},
      {"Command4", "Seleccionar Todos"},
      {"Command5", "Inverter"},
      {"cmdProcessar", "Efectuar Cópia da(s) Base(s) de Dados"}};
  for (const auto& [nome, texto] : textos)
    EXPECT_EQ(Controlo<QPushButton>(janela, nome)->text(), QString::fromUtf8(texto)) << nome;
  EXPECT_EQ(Controlo<QLabel>(janela, "Label8")->text(), "Efectuar Cópia de Segurança");
  EXPECT_EQ(Controlo<QLabel>(janela, "Label1")->text(), "Directoria");
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtDirectoria")->text(), pasta->path());
  EXPECT_FALSE(Controlo<QFrame>(janela, "Frame2")->isVisible());

  auto* lista = Controlo<QListWidget>(janela, "lstBasesDados");
  QStringList todas;
  for (int i = 0; i < lista->count(); ++i) todas << lista->item(i)->text();
  EXPECT_TRUE(todas.contains(basedados));
  // System databases are never offered.
  for (const char* sistema : {"mysql", "information_schema"})
    EXPECT_FALSE(todas.contains(QLatin1String(sistema)));
  // At least 3 are needed, so that selecting the first and third leaves something in between to
  // invert.
  ASSERT_GE(todas.size(), 3);

  // Inverting an empty selection selects every item.
  Clicar(janela, "Command5");  // nothing selected: everything
  EXPECT_EQ(Seleccionadas(lista), todas);
  Clicar(janela, "Command3");
  EXPECT_EQ(Seleccionadas(lista), QStringList());
  Clicar(janela, "Command4");
  EXPECT_EQ(Seleccionadas(lista), todas);
  Seleccionar(lista, {todas.at(0), todas.at(2)});
  Clicar(janela, "Command5");
  QStringList invertidas = todas;
  // Index 2 is removed before index 0 so that the first removal does not shift the second.
  invertidas.removeAt(2);
  invertidas.removeAt(0);
  EXPECT_EQ(Seleccionadas(lista), invertidas);

  // No selection: the message, nothing locked, nothing written.
  Clicar(janela, "Command3");
  // With nothing selected the run stops at the message, before the window is locked or a log line
  // is written.
  Clicar(janela, "cmdProcessar");
  EXPECT_EQ(interacao.Textos(),
            QStringList{QStringLiteral("Tem de seleccionar pelo menos uma base de dados")});
  ExpectDesbloqueada(janela, "Frame1");
  EXPECT_EQ(Log(janela), "");
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
}

// One of two databases is gone when its turn comes: logged, counted, the run goes on. A
// second run appends to the log; a new opening starts with an empty one.
TEST_F(JanelasCopia, BackupLogsEachOutcomeAndCountsTheCopies) {
  // Listed by Init, then dropped before the run, so it fails only when its turn comes.
  const QString desaparece = CriarOutraBaseDados(QStringLiteral("_x"));
  frmEfectuarCopia janela(&interacao);
  janela.Init();
  janela.show();
  Controlo<QLineEdit>(janela, "txtDirectoria")->setText(pasta->path());
  auto* lista = Controlo<QListWidget>(janela, "lstBasesDados");
  Seleccionar(lista, {basedados, desaparece});
  {
    // The block closes this connection before the window runs.
    Ligacao servidor = AbrirLigacao(DefinicoesServidor());
    Executar(servidor, QStringLiteral("drop database ") + CitarNome(desaparece));
  }
  // The expected error text comes from the library directly, since it is what follows "Erro:" in
  // the log.
  QString erroEsperado;
  try {
    CopiarBaseDados(definicoes, desaparece, pasta->path());
  } catch (const ErroTabrivo& e) {
    erroEsperado = e.Descricao();
  }
  ASSERT_FALSE(erroEsperado.isEmpty());

  Clicar(janela, "cmdProcessar");
  // Server order puts the two in either order; each outcome is one entry of the log.
  const QString ok = QStringLiteral("Base dados: ") + basedados + QStringLiteral(" Ok.\n");
  // Every entry ends its line, the failed one too.
  const QString erro = QStringLiteral("Base dados: ") + desaparece + QStringLiteral(" Erro:") + erroEsperado +
                       QLatin1Char('\n');
  // The log follows list order, so the expected text is built from the rows of the two items.
  const bool primeiroOk = lista->row(lista->findItems(basedados, Qt::MatchExactly).constFirst()) <
                          lista->row(lista->findItems(desaparece, Qt::MatchExactly).constFirst());
  EXPECT_EQ(Log(janela), primeiroOk ? ok + erro : erro + ok);
  ExpectDesbloqueada(janela, "Frame1");
  const QStringList ficheiros = Ficheiros(pasta->path());
  ASSERT_EQ(ficheiros.size(), 1);
  EXPECT_TRUE(ficheiros.constFirst().startsWith(basedados + QLatin1Char('_')));
  // The closing message names the dump written.
  EXPECT_EQ(interacao.Textos(),
            QStringList{QStringLiteral("Ocorreram erros na cópia de segurança. Só foram copiadas 1 de um total "
                                       "de 2.\n\nFicheiro(s) de cópia:\n") +
                        QDir(pasta->path()).filePath(ficheiros.constFirst())});
  // The folder used is offered the next time the window opens.
  QString lembrada;
  // The folder used is saved under COPIAS/Caminho.
  EXPECT_TRUE(LerIni(FicheiroIni, QStringLiteral("COPIAS"), QStringLiteral("Caminho"), lembrada));
  EXPECT_EQ(lembrada, pasta->path());

  Seleccionar(lista, {basedados});
  // Dump names carry a timestamp to the second, so the wait keeps the second dump from clashing
  // with the first.
  QTest::qWait(1100);  // a new second, a new file name
  Clicar(janela, "cmdProcessar");
  // The second run appends its line after the first run's log.
  EXPECT_EQ(Log(janela), (primeiroOk ? ok + erro : erro + ok) + ok);
  // value(1) is the second run's closing message; value returns an empty string when it is
  // missing, so the check fails cleanly.
  EXPECT_TRUE(interacao.Textos().value(1).startsWith("Cópia de segurança bem sucedida\n\nFicheiro(s) de cópia:\n"));
  EXPECT_EQ(Ficheiros(pasta->path()).size(), 2);

  // A new Init empties the log but offers the saved folder again.
  janela.Init();
  EXPECT_EQ(Log(janela), "");
  EXPECT_EQ(Controlo<QLineEdit>(janela, "txtDirectoria")->text(), pasta->path());
}

// Stopping a run is an error of the run: reported, and the window is usable again.
TEST_F(JanelasCopia, BackupWindowIsUnlockedAfterACancelledRun) {
  const QString bd = CriarOutraBaseDados(QStringLiteral("_t"));
  Ligacao trinco = AbrirLigacao(DefinicoesServidor(bd));
  // The lock keeps the dump running long enough for the timer to find the progress dialog.
  Executar(trinco, QStringLiteral("lock tables so_aqui write"));

  frmEfectuarCopia janela(&interacao);
  janela.Init();
  janela.show();
  Controlo<QLineEdit>(janela, "txtDirectoria")->setText(pasta->path());
  Seleccionar(Controlo<QListWidget>(janela, "lstBasesDados"), {bd});

  bool bloqueada = false, clicado = false;
  QString progresso;
  QTimer vigia;
  vigia.setInterval(20);
  // Clicar returns only once the run is over, so the checks happen in this timer while the run is
  // in progress.
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    // It waits until a client process exists and clicks at most once.
    if (clicado || ProcessosFilhos().isEmpty()) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialogo = qobject_cast<QProgressDialog*>(w);
      if (!dialogo || !dialogo->isVisible()) continue;
      // Captures, at that moment, that the inputs are disabled and the animation is showing.
      bloqueada =
          !Controlo<QFrame>(janela, "Frame1")->isEnabled() && Controlo<QFrame>(janela, "Frame2")->isVisible();
      progresso = dialogo->labelText();
      // The cancel button is found by its text among the dialog's buttons.
      for (QPushButton* b : dialogo->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Cancelar")) {
          clicado = true;
          QTest::mouseClick(b, Qt::LeftButton);
        }
    }
  });
  vigia.start();
  Clicar(janela, "cmdProcessar");
  vigia.stop();

  EXPECT_TRUE(clicado);
  EXPECT_TRUE(bloqueada);
  // The progress text numbers the database being copied, here 1 of 1.
  EXPECT_EQ(progresso, QStringLiteral("A copiar a base de dados %1 (1 de 1)").arg(bd));
  EXPECT_EQ(
      interacao.Textos(),
      QStringList{QStringLiteral("Cópia de segurança cancelada. Só foram copiadas 0 de um total de 1.")});
  ExpectDesbloqueada(janela, "Frame1");
  EXPECT_EQ(Ficheiros(pasta->path()), QStringList());
}

TEST_F(JanelasCopia, RestoreWindowRestoresAndReportsTheClientError) {
  const QString ficheiro = ExportarBaseDados(definicoes, basedados, pasta->path());

  // Unlike the backup window, this one is used without Init.
  frmReporCopia janela(&interacao);
  janela.show();
  EXPECT_EQ(janela.windowTitle(), "Reposição de Base de Dados");
  const std::pair<const char*, const char*> etiquetas[] = {{"Label8", "Reposição de Base de Dados "},
                                                           {"Label6", "Base de Dados"},
                                                           {"Label1", "Ficheiro de backup"}};
  for (const auto& [nome, texto] : etiquetas)
    EXPECT_EQ(Controlo<QLabel>(janela, nome)->text(), QString::fromUtf8(texto));
  const std::pair<const char*, const char*> botoes[] = {
      {"cmdbackup", "..."}, {"cmdProcessar", "Restaurar a Base de Dados"}, {"Command2", "Sair"}};
  for (const auto& [nome, texto] : botoes)
    EXPECT_EQ(Controlo<QPushButton>(janela, nome)->text(), QString::fromUtf8(texto));
  EXPECT_FALSE(Controlo<QFrame>(janela, "Frame2")->isVisible());

  // The name starts with a blank, which must survive both the create and the load.
  const QString nova = OutraBaseDados(QStringLiteral(" nova"));
  auto* txtBasedados = Controlo<QLineEdit>(janela, "txtBasedados");
  auto* txtBackup = Controlo<QLineEdit>(janela, "txtBackup");
  txtBasedados->setText(nova);
  txtBackup->setText(ficheiro);
  Clicar(janela, "cmdProcessar");
  ASSERT_EQ(interacao.mensagens.size(), 1);
  EXPECT_EQ(interacao.mensagens.at(0).texto, "Restauro bem sucedido");
  // Success is shown without an icon.
  EXPECT_EQ(interacao.mensagens.at(0).icone, Icone::Nenhum);
  EXPECT_EQ(Conteudo(nova), Conteudo(basedados));
  ExpectDesbloqueada(janela, "Frame3");

  // The same name again: the create step fails with the client's text.
  Clicar(janela, "cmdProcessar");
  ASSERT_EQ(interacao.mensagens.size(), 2);
  const QString erro = interacao.mensagens.at(1).texto;
  EXPECT_TRUE(erro.startsWith(QLatin1String("Erro:"))) << erro.toStdString();
  // ERROR 1007 is the server's refusal to create a database that exists.
  EXPECT_TRUE(erro.contains(QLatin1String("ERROR 1007")) && erro.contains(QLatin1String("database exists")))
      << erro.toStdString();
  EXPECT_EQ(interacao.mensagens.at(1).icone, Icone::Erro);
  ExpectDesbloqueada(janela, "Frame3");
  // An error leaves the window open for another try.
  EXPECT_TRUE(janela.isVisible());

  // A file that is no dump is refused before anything is created.
  const QString outra = OutraBaseDados(QStringLiteral(" outra"));
  QFile texto(pasta->filePath(QStringLiteral("notas.txt")));
  ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
  // The file lacks a dump header, so it is refused even though it is SQL.
  texto.write("create database x;\n");
  texto.close();
  txtBasedados->setText(outra);
  txtBackup->setText(texto.fileName());
  Clicar(janela, "cmdProcessar");
  ASSERT_EQ(interacao.mensagens.size(), 3);
  EXPECT_TRUE(interacao.mensagens.at(2).texto.startsWith(QStringLiteral("Erro:O ficheiro")) &&
              interacao.mensagens.at(2).texto.contains(QStringLiteral("não parece uma cópia")))
      << interacao.mensagens.at(2).texto.toStdString();
  EXPECT_FALSE(Existe(outra));
  ExpectDesbloqueada(janela, "Frame3");

  // Leaving forgets the boxes.
  Clicar(janela, "Command2");
  // Leaving hides the window.
  EXPECT_FALSE(janela.isVisible());
  // Both boxes are emptied on leaving.
  EXPECT_EQ(txtBasedados->text(), "");
  EXPECT_EQ(txtBackup->text(), "");
}

}  // namespace
