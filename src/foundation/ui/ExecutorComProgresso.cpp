/*
 * Runs a job on a worker thread started by Arrancar while a modal progress dialog lives on the GUI
 * thread. The worker talks through InteracaoTrabalhador: messages and questions are run on the GUI
 * thread by blocking queued calls, progress is stored under mutex_ and announced by the queued
 * progressoPendente signal, and cancellation is read from cancelado_. When the thread finishes,
 * Terminar joins it, closes the dialog, reports any error, emits terminado and deletes the runner
 * later.
 */
#include "foundation/ui/ExecutorComProgresso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QProgressDialog>
#include <QThread>

#include "foundation/ErroTabrivo.h"
#include "foundation/ui/ExplicarErro.h"
#include "foundation/ui/InteracaoJanela.h"

namespace tabrivo {

// The Interacao the job sees on the worker thread.
class ExecutorComProgresso::InteracaoTrabalhador : public Interacao {
 public:
  explicit InteracaoTrabalhador(ExecutorComProgresso* e) : e_(e) {}

  void Mensagem(const QString& texto, const QString& titulo, Icone icone) override {
    // The blocking call makes the worker wait until the message has been shown, which keeps the
    // captured references to texto and titulo valid.
    QMetaObject::invokeMethod(
        e_, [this, &texto, &titulo, icone] { e_->opcoes_.interacao->Mensagem(texto, titulo, icone); },
        Qt::BlockingQueuedConnection);
  }

  Resposta Perguntar(const QString& texto, Botoes botoes, const QString& titulo) override {
    Resposta r = Resposta::Cancelar;
    QMetaObject::invokeMethod(
        e_,
        [this, &r, &texto, botoes, &titulo] { r = e_->opcoes_.interacao->Perguntar(texto, botoes, titulo); },
        Qt::BlockingQueuedConnection);
    return r;
  }

  void Progresso(const QString& linha, qint64 feito, qint64 total) override {
    {
      QMutexLocker trinco(&e_->mutex_);
      e_->progresso_.linha = linha;
      e_->progresso_.feito = feito;
      e_->progresso_.total = total;
    }
    // A few updates per second at most; the GUI reads the latest values. The report that
    // completes a count always goes, so the bar shows its end.
    const bool fim = total > 0 && feito >= total;
    // Example: a report 150 ms after the last announced one is stored but not announced, while one
    // with feito equal to total is announced at once.
    if (fim || !relogio_.isValid() || relogio_.elapsed() >= 200) {
      relogio_.start();
      // exchange(true) lets only one signal wait in the queue until MostrarProgresso clears the
      // flag, so a burst of reports cannot flood the GUI event queue.
      if (!e_->progressoAgendado_.exchange(true)) emit e_->progressoPendente();
    }
  }

  bool Cancelado() override { return e_->cancelado_.load(); }

 private:
  ExecutorComProgresso* e_;
  QElapsedTimer relogio_;
};

ExecutorComProgresso::ExecutorComProgresso(QWidget* janela, Opcoes opcoes, Trabalho trabalho)
    : janela_(janela), opcoes_(std::move(opcoes)), trabalho_(std::move(trabalho)) {
  if (!opcoes_.interacao) {
    // interacaoPropria_ owns the default Interacao, so it lives as long as the runner.
    interacaoPropria_ = std::make_unique<InteracaoJanela>(janela);
    opcoes_.interacao = interacaoPropria_.get();
  }
  // Queued, so MostrarProgresso runs in the thread that owns the runner even though the signal is
  // emitted from the worker.
  connect(this, &ExecutorComProgresso::progressoPendente, this, &ExecutorComProgresso::MostrarProgresso,
          Qt::QueuedConnection);
}

ExecutorComProgresso::~ExecutorComProgresso() {
  // dialogo_ is a QPointer, so a dialog already destroyed with its parent window is not deleted
  // again.
  if (dialogo_) delete dialogo_.data();
}

ExecutorComProgresso* ExecutorComProgresso::Iniciar(QWidget* janela, Opcoes opcoes, Trabalho trabalho) {
  auto* e = new ExecutorComProgresso(janela, std::move(opcoes), std::move(trabalho));
  e->Arrancar();
  return e;
}

bool ExecutorComProgresso::Executar(QWidget* janela, Opcoes opcoes, Trabalho trabalho, QString* erro) {
  bool sucesso = false;
  QEventLoop ciclo;
  ExecutorComProgresso* e = Iniciar(janela, std::move(opcoes), std::move(trabalho));
  connect(e, &ExecutorComProgresso::terminado, &ciclo, [&](bool ok, const QString& texto) {
    sucesso = ok;
    if (erro) *erro = texto;
    ciclo.quit();
  });
  ciclo.exec();
  return sucesso;
}

void ExecutorComProgresso::PedirCancelamento() {
  cancelado_ = true;
  if (dialogo_) dialogo_->setLabelText(QStringLiteral("A cancelar…"));
}

void ExecutorComProgresso::Arrancar() {
  dialogo_ = new QProgressDialog(opcoes_.titulo, QStringLiteral("Cancelar"), 0, 0, janela_.data());
  dialogo_->setObjectName(QStringLiteral("dlgProgresso"));
  dialogo_->setWindowTitle(opcoes_.titulo);
  dialogo_->setWindowModality(Qt::WindowModal);
  dialogo_->setAutoClose(false);
  dialogo_->setAutoReset(false);
  dialogo_->setMinimumDuration(0);
  // Cancelling asks the job to stop at its next safe point; the dialog stays until then.
  disconnect(dialogo_, &QProgressDialog::canceled, dialogo_, &QProgressDialog::cancel);
  connect(dialogo_, &QProgressDialog::canceled, this, &ExecutorComProgresso::PedirCancelamento);
  dialogo_->show();

  // The connection is opened inside the lambda so it belongs to the worker thread; every exception
  // is caught there and becomes erro_, so none leaves the thread.
  thread_ = QThread::create([this] {
    InteracaoTrabalhador interacao(this);
    try {
      Ligacao ligacao;
      if (opcoes_.definicoes) ligacao = AbrirLigacao(*opcoes_.definicoes);
      trabalho_(ligacao, interacao);
      sucesso_ = true;
    } catch (const ErroTabrivo& e) {
      erro_ = ui::ExplicarErro(e);
    } catch (const std::exception& e) {
      erro_ = QString::fromUtf8(e.what());
    } catch (...) {
      erro_ = QStringLiteral("Erro desconhecido.");
    }
  });
  connect(thread_, &QThread::finished, this, &ExecutorComProgresso::Terminar);
  thread_->start();
}

void ExecutorComProgresso::MostrarProgresso() {
  // Cleared before reading, so a report arriving meanwhile queues a new signal instead of being
  // lost.
  progressoAgendado_ = false;
  if (!dialogo_) return;
  QString linha;
  qint64 feito, total;
  {
    QMutexLocker trinco(&mutex_);
    linha = progresso_.linha;
    feito = progresso_.feito;
    total = progresso_.total;
  }
  if (!cancelado_) dialogo_->setLabelText(linha);
  if (total > 0 && feito >= 0) {
    // QProgressDialog counts in int: scale large totals down.
    const double escala = total > 1000000 ? 1000000.0 / static_cast<double>(total) : 1.0;
    dialogo_->setMaximum(static_cast<int>(static_cast<double>(total) * escala));
    dialogo_->setValue(static_cast<int>(static_cast<double>(feito) * escala));
  } else {
    // A maximum of 0 turns the bar into a busy indicator while the total is unknown.
    dialogo_->setMaximum(0);
  }
}

void ExecutorComProgresso::Terminar() {
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  if (dialogo_) {
    dialogo_->hide();
    dialogo_->deleteLater();
  }
  if (!sucesso_ && opcoes_.mostrarErro && !erro_.isEmpty()) opcoes_.interacao->Mensagem(erro_);
  emit terminado(sucesso_, erro_);
  // The pointer returned by Iniciar must not be used after terminado has been emitted.
  deleteLater();
}

}  // namespace tabrivo
