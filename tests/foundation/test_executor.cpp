// A job on a worker thread with its own connection, a progress dialog and "Cancelar".
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/ui/ExecutorComProgresso.h"
#include "support/BarraProgresso.h"
#include "support/BaseDadosTeste.h"
#include "support/InteracaoTeste.h"

using namespace tabrivo;
using namespace tabrivo::teste;

namespace {

// Uses the test database's settings (definicoes) but asks for no schema.
class Executor : public BaseDadosTeste {
 protected:
  bool ComEsquema() const override { return false; }
};

// Returns the "Cancelar" button of a visible progress dialog among the top-level windows, or null
// when none is showing, so a timer can click it while a job runs.
QPushButton* BotaoCancelar() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Cancelar")) return b;
  return nullptr;
}

}  // namespace

// The job runs on a thread other than the application's and gets an open connection from the
// settings. Its progress reports, its question and its message all reach the given interaction,
// and the answer comes from the scripted Sim response.
TEST_F(Executor, RunsOnAWorkerWithItsOwnConnectionAndAsksThroughTheWindow) {
  InteracaoTeste interacao;
  interacao.respostas = {Resposta::Sim};
  QWidget janela;
  bool outraThread = false, ligada = false;
  Resposta resposta = Resposta::Cancelar;
  const bool ok = ExecutorComProgresso::Executar(
      &janela, {QStringLiteral("Teste"), definicoes, &interacao, true}, [&](Ligacao& l, Interacao& i) {
        outraThread = QThread::currentThread() != qApp->thread();
        ligada = Executar(l, QStringLiteral("select database()")).next();
        for (int n = 0; n < 1000; ++n) i.Progresso(QStringLiteral("linha %1").arg(n), n, 1000);
        resposta = i.Perguntar(QStringLiteral("Continuar?"), Botoes::SimNao, QString());
        i.Mensagem(QStringLiteral("Processamento terminado"), QString(), Icone::Nenhum);
      });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(outraThread);
  EXPECT_TRUE(ligada);
  EXPECT_EQ(resposta, Resposta::Sim);
  EXPECT_EQ(interacao.perguntas, QStringList{QStringLiteral("Continuar?")});
  EXPECT_EQ(interacao.Textos(), QStringList{QStringLiteral("Processamento terminado")});
}

// Reports come faster than the dialog is repainted; the one that completes the count still
// reaches it, so the bar ends full, also when the job ends at once.
TEST_F(Executor, TheBarEndsAtItsTotal) {
  InteracaoTeste interacao;
  QWidget janela;
  // The step keeps reports near a thousand: total 1000 gives step 1 (0 to 999), and 5000000 gives
  // step 5000. The loop never reports the total itself. ProgressoTerminado reports it, and that
  // report must reach the bar last so the value equals the maximum.
  for (const qint64 total : {qint64(3), qint64(1000), qint64(5000000)}) {
    SCOPED_TRACE(total);
    BarraProgresso barra;
    ASSERT_TRUE(ExecutorComProgresso::Executar(
        &janela, {QStringLiteral("Teste"), std::nullopt, &interacao, true}, [total](Ligacao&, Interacao& i) {
          const qint64 passo = std::max<qint64>(1, total / 1000);
          for (qint64 n = 0; n < total; n += passo) i.Progresso(QStringLiteral("passo %1").arg(n + 1), n, total);
          ProgressoTerminado(i, QStringLiteral("feito"), total);
        }));
    EXPECT_GT(barra.maximo, 0);
    EXPECT_EQ(barra.valor, barra.maximo);
  }
}

TEST_F(Executor, CancelStopsAtTheNextSafePointAndErrorsAreReported) {
  InteracaoTeste interacao;
  QWidget janela;
  int passos = 0;
  // The timer fires 300 ms in, from the event loop that runs while the job works. The job checks
  // Cancelado every 10 ms, so a click that reaches it stops the job long before 600 steps (about
  // six seconds). A cancelled run still answers true.
  QTimer::singleShot(300, [] {
    if (QPushButton* b = BotaoCancelar()) QTest::mouseClick(b, Qt::LeftButton);
  });
  const bool ok = ExecutorComProgresso::Executar(
      &janela, {QStringLiteral("Teste"), std::nullopt, &interacao, true}, [&](Ligacao&, Interacao& i) {
        while (!i.Cancelado() && passos < 600) {
          ++passos;
          QThread::msleep(10);
        }
      });
  EXPECT_TRUE(ok);
  EXPECT_LT(passos, 600) << "the Cancelar button did not reach the job";

  // A failing query makes Executar answer false, puts the server's message (naming the table) in
  // erro, and shows the same text as the last message.
  QString erro;
  EXPECT_FALSE(ExecutorComProgresso::Executar(
      &janela, {QStringLiteral("Teste"), definicoes, &interacao, true},
      [](Ligacao& l, Interacao&) { Executar(l, QStringLiteral("select * from nao_existe")); }, &erro));
  EXPECT_TRUE(erro.contains(QStringLiteral("nao_existe")));
  EXPECT_EQ(interacao.Textos().last(), erro);

  // With a wrong password the connection fails before the job runs, and the driver's text reaches
  // erro.
  clsLigacaoBD errada = definicoes;
  errada.setPassword(QStringLiteral("errada"));
  EXPECT_FALSE(ExecutorComProgresso::Executar(
      &janela, {QStringLiteral("Teste"), errada, &interacao, true}, [](Ligacao&, Interacao&) {}, &erro));
  EXPECT_TRUE(erro.contains(QStringLiteral("Access denied")));
}
