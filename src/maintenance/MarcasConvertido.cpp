/*
 * Collects row keys and sets Convertido=1 for each full group with one update. The update runs
 * preferably on a cloned connection owned by a worker thread, which takes groups from a deque
 * guarded by a mutex and condition variable. The constructor blocks until that thread reports
 * whether its connection opened; if it did not, the thread is joined and groups are marked on the
 * caller's connection. A failing group stores its exception, empties the queue and ends the
 * thread; the next Entregar or Terminar rethrows it.
 */
#include "maintenance/MarcasConvertido.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace tabrivo {

namespace {
// Numbers instances across the process so every cloned connection gets its own name.
QAtomicInteger<quint64> g_contador;
}  // namespace

// The second connection lives in a thread of its own (a connection belongs to the thread
// that opened it) and takes the groups in the order they were handed over.
struct MarcasConvertido::Fundo {
  std::mutex trinco;
  std::condition_variable aviso;
  std::deque<QVariantList> fila;
  bool fim = false;
  // Set under the lock before notify, so the constructor's wait cannot miss it.
  bool pronto = false;  // the connection was tried
  bool aberta = false;
  std::exception_ptr erro;
  std::unique_ptr<QThread> fio;
};

MarcasConvertido::MarcasConvertido(Ligacao& ligacao, const QString& tabela, const QString& campo,
                                   int porGrupo)
    : ligacao_(ligacao), tabela_(tabela), campo_(campo), porGrupo_(porGrupo) {
  // The second connection works in the same mode as the caller's.
  QString modo;
  {
    // Read on the caller's connection before the thread starts, then copied into the clone.
    QSqlQuery q = Executar(ligacao_, QStringLiteral("select @@session.sql_mode"));
    if (q.next()) modo = Texto(q.value(0));
  }
  auto fundo = std::make_unique<Fundo>();
  Fundo* f = fundo.get();
  const QString origem = ligacao_.nome();
  const QString nome = origem + QStringLiteral("_marcas_%1").arg(++g_contador);
  // this is captured only for Marcar, which reads tabela_ and campo_.
  fundo->fio.reset(QThread::create([this, f, origem, nome, modo] {
    Ligacao propria(nome);
    bool aberta = false;
    try {
      QSqlDatabase db = QSqlDatabase::cloneDatabase(origem, nome);
      aberta = db.open();
      if (aberta) {
        // The clone gets the caller's sql_mode and the read committed level before it marks
        // anything.
        Executar(propria, QStringLiteral("set session sql_mode = ?"), {modo});
        Executar(propria, QStringLiteral("set session transaction isolation level read committed"));
      }
    } catch (...) {
      aberta = false;
    }
    {
      std::lock_guard<std::mutex> t(f->trinco);
      f->pronto = true;
      f->aberta = aberta;
    }
    f->aviso.notify_all();
    if (!aberta) return;
    for (;;) {
      QVariantList chaves;
      {
        std::unique_lock<std::mutex> t(f->trinco);
        // Returns only once fim is set and the queue is empty, so groups already handed over are
        // still marked.
        f->aviso.wait(t, [f] { return f->fim || !f->fila.empty(); });
        if (f->fila.empty()) return;
        chaves = std::move(f->fila.front());
        f->fila.pop_front();
      }
      try {
        // Runs outside the lock, so Entregar can queue more while an update is running.
        Marcar(propria, chaves);
      } catch (...) {
        std::lock_guard<std::mutex> t(f->trinco);
        f->erro = std::current_exception();
        f->fila.clear();
        return;
      }
    }
  }));
  fundo->fio->start();
  bool aberta = false;
  {
    std::unique_lock<std::mutex> t(f->trinco);
    f->aviso.wait(t, [f] { return f->pronto; });
    aberta = f->aberta;
  }
  if (aberta) {
    fundo_ = std::move(fundo);
  } else {
    // The thread has already returned; joining it lets fundo be destroyed, and fundo_ stays null.
    fundo->fio->wait();
  }
}

MarcasConvertido::~MarcasConvertido() {
  if (!fundo_) return;
  {
    std::lock_guard<std::mutex> t(fundo_->trinco);
    // Lets the thread drain what is queued and then leave; an error it stored is never rethrown
    // here.
    fundo_->fim = true;
  }
  fundo_->aviso.notify_all();
  fundo_->fio->wait();
}

void MarcasConvertido::Marcar(Ligacao& ligacao, const QVariantList& chaves) const {
  // chaves is never empty here because Entregar returns on an empty group.
  Executar(ligacao,
           QStringLiteral("update ") + tabela_ + QStringLiteral(" set Convertido=1 where ") + campo_ +
               QStringLiteral(" in (") + QStringLiteral("?,").repeated(chaves.size() - 1) + QStringLiteral("?)"),
           chaves);
}

void MarcasConvertido::Entregar() {
  if (grupo_.isEmpty()) return;
  if (!fundo_) {
    Marcar(ligacao_, grupo_);
    grupo_.clear();
    return;
  }
  {
    std::lock_guard<std::mutex> t(fundo_->trinco);
    // An earlier group's error surfaces here, and the current group is not queued.
    if (fundo_->erro) std::rethrow_exception(fundo_->erro);
    fundo_->fila.push_back(std::move(grupo_));
  }
  grupo_.clear();
  fundo_->aviso.notify_all();
}

void MarcasConvertido::Acrescentar(const QVariant& chave) {
  grupo_ << chave;
  if (grupo_.size() >= porGrupo_) Entregar();
}

void MarcasConvertido::Terminar() {
  Entregar();
  if (!fundo_) return;
  {
    std::lock_guard<std::mutex> t(fundo_->trinco);
    fundo_->fim = true;
  }
  fundo_->aviso.notify_all();
  fundo_->fio->wait();
  const std::exception_ptr erro = fundo_->erro;
  fundo_.reset();
  // fundo_ is released first, so a later Entregar marks on the caller's connection.
  if (erro) std::rethrow_exception(erro);
}

}  // namespace tabrivo
