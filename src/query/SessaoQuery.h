#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "foundation/clsLigacaoBD.h"
#include "query/LoteLinhas.h"
#include "query/MotorQuery.h"

class QThread;

namespace tabrivo {

// The connection of a query window and the thread it lives in. Statements run on that
// thread, one at a time; their columns, rows and end reach the window's thread as
// signals, the rows in blocks as they arrive (blocks that arrive while the window is busy
// come together). The session is not owned by the window: Encerrar hands it over to
// itself, so a window may close while a statement runs.
class SessaoQuery : public QObject {
  Q_OBJECT

 public:
  // Opens the connection (definicoes on basedados) in the session's thread and lists the
  // tables of the database into tabelas; waits for both. Raises the driver's error, and
  // then nothing is left running.
  static SessaoQuery* Abrir(const clsLigacaoBD& definicoes, const QString& basedados,
                            QList<TabelaQuery>& tabelas);

  const QString& Basedados() const;
  bool EmCurso() const { return emCurso_; }

  // Starts running sql as typed. False (nothing done) while another statement runs.
  bool Executar(const QString& sql);

  // Asks the server, from a connection of its own, to stop the running statement; the
  // run then fails with the server's text. Nothing happens when no statement runs.
  void Parar();

  // For the window that goes: stops the running statement, closes the connection in its
  // thread and deletes the session once that thread has ended. No signal comes after it.
  void Encerrar();

 signals:
  // A result begins (before any of its rows).
  void colunasRecebidas(const QList<ColunaResultado>& colunas);
  void linhasRecebidas(const std::vector<LotePartilhado>& lotes);
  // The run ended well / with an error (the server's text).
  void terminado(const ResultadoExecucao& resultado);
  void falhou(const QString& erro);

 private:
  struct Estado;

  explicit SessaoQuery(std::shared_ptr<Estado> estado);
  ~SessaoQuery() override;
  void Escoar();

  std::shared_ptr<Estado> estado_;
  QThread* thread_ = nullptr;
  bool emCurso_ = false;
  bool encerrada_ = false;
};

}  // namespace tabrivo
