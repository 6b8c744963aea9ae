#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <optional>

#include "foundation/Interacao.h"
#include "foundation/clsLigacaoBD.h"
#include "foundation/modADO.h"

class QProgressDialog;
class QThread;

namespace tabrivo {

// A job of an engine: plain synchronous code given its own connection and an Interacao.
using Trabalho = std::function<void(Ligacao& ligacao, Interacao& interacao)>;

// Runs a job on a worker thread with a connection opened in that thread, while a
// progress dialog with a "Cancelar" button keeps the window responsive. Progress reaches
// the dialog through queued signals, a few per second at most; only messages and
// questions wait for the person. The runner owns the job and its thread and deletes
// itself when the job has ended, so closing the window mid-run cannot crash it.
class ExecutorComProgresso : public QObject {
  Q_OBJECT

 public:
  struct Opcoes {
    QString titulo;
    // The connection opened for the job; without it the job gets an unopened Ligacao.
    std::optional<clsLigacaoBD> definicoes;
    // Where messages and questions of the job go (on the GUI thread); by default
    // message boxes owned by the window.
    Interacao* interacao = nullptr;
    // Whether an error of the job is shown through interacao (the handler's usual report).
    bool mostrarErro = true;
  };

  // Starts the job and returns at once; finished(...) tells the end.
  static ExecutorComProgresso* Iniciar(QWidget* janela, Opcoes opcoes, Trabalho trabalho);

  // Starts the job and waits for its end while events keep flowing. True when the job
  // ended without error; erro (when given) receives an error's description.
  static bool Executar(QWidget* janela, Opcoes opcoes, Trabalho trabalho, QString* erro = nullptr);

  void PedirCancelamento();
  bool CancelamentoPedido() const { return cancelado_.load(); }

 signals:
  void terminado(bool sucesso, const QString& erro);

  // Internal: from the worker to the GUI thread.
  void progressoPendente();

 private:
  class InteracaoTrabalhador;

  ExecutorComProgresso(QWidget* janela, Opcoes opcoes, Trabalho trabalho);
  ~ExecutorComProgresso() override;
  void Arrancar();
  void MostrarProgresso();
  void Terminar();

  QPointer<QWidget> janela_;
  Opcoes opcoes_;
  Trabalho trabalho_;
  QThread* thread_ = nullptr;
  QPointer<QProgressDialog> dialogo_;
  std::unique_ptr<Interacao> interacaoPropria_;
  std::atomic<bool> cancelado_{false};
  bool sucesso_ = false;
  QString erro_;

  // Latest progress, written by the worker, read by the GUI thread.
  struct {
    QString linha;
    qint64 feito = -1;
    qint64 total = -1;
  } progresso_;
  std::atomic<bool> progressoAgendado_{false};
  QMutex mutex_;

  friend class InteracaoTrabalhador;
};

}  // namespace tabrivo
