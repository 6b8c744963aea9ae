#include "query/SessaoQuery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <variant>

#include "foundation/ErroTabrivo.h"
#include "foundation/modADO.h"

namespace tabrivo {

namespace {

struct FimExecucao {
  ResultadoExecucao resultado;
};
struct ErroExecucao {
  QString texto;
};
using Evento = std::variant<QList<ColunaResultado>, LotePartilhado, FimExecucao, ErroExecucao>;

// How long a program that ends waits for a session's thread to let go of its connection.
constexpr int kEsperaSaidaMs = 5000;

}  // namespace

struct SessaoQuery::Estado {
  clsLigacaoBD definicoes;
  QString basedados;

  // Used by the session's thread only.
  Ligacao ligacao;
  MYSQL* mysql = nullptr;

  std::atomic<qulonglong> idLigacao{0};
  // The run going on (0: none); a stop is sent only while it is the same run.
  std::atomic<quint64> execucao{0};

  std::mutex mutex;
  std::condition_variable haTrabalho;
  std::deque<std::function<void()>> trabalhos;
  bool fim = false;
  std::vector<Evento> eventos;  // for the window's thread, in order
  bool avisoPendente = false;
  std::future<void> paragem;  // a stop on its way to the server
  QObject* sessao = nullptr;  // where events are announced

  void Trabalhar() {
    for (;;) {
      std::function<void()> trabalho;
      {
        std::unique_lock bloqueio(mutex);
        haTrabalho.wait(bloqueio, [this] { return fim || !trabalhos.empty(); });
        if (trabalhos.empty()) break;
        trabalho = std::move(trabalhos.front());
        trabalhos.pop_front();
      }
      trabalho();
    }
    // The connection belongs to this thread: it is closed here.
    mysql = nullptr;
    FecharLigacao(ligacao);
  }

  void Agendar(std::function<void()> trabalho) {
    {
      std::lock_guard bloqueio(mutex);
      trabalhos.push_back(std::move(trabalho));
    }
    haTrabalho.notify_one();
  }

  void Terminar() {
    {
      std::lock_guard bloqueio(mutex);
      fim = true;
    }
    haTrabalho.notify_one();
  }

  void Publicar(Evento evento) {
    std::lock_guard bloqueio(mutex);
    eventos.push_back(std::move(evento));
    if (avisoPendente) return;
    avisoPendente = true;
    auto* s = static_cast<SessaoQuery*>(sessao);
    QMetaObject::invokeMethod(
        s, [s] { s->Escoar(); }, Qt::QueuedConnection);
  }

  // Waits for a stop that is still on its way, so it cannot reach the next statement.
  void EsperarParagem() {
    std::future<void> f;
    {
      std::lock_guard bloqueio(mutex);
      f = std::move(paragem);
    }
    if (f.valid()) f.wait();
  }
};

namespace {

class ReceptorSessao : public ReceptorQuery {
 public:
  explicit ReceptorSessao(std::function<void(Evento)> publicar) : publicar_(std::move(publicar)) {}
  void Colunas(const QList<ColunaResultado>& colunas) override { publicar_(colunas); }
  void Lote(LotePartilhado lote) override { publicar_(std::move(lote)); }

 private:
  std::function<void(Evento)> publicar_;
};

}  // namespace

SessaoQuery::SessaoQuery(std::shared_ptr<Estado> estado) : estado_(std::move(estado)) {
  estado_->sessao = this;
  thread_ = QThread::create([e = estado_] { e->Trabalhar(); });
  thread_->setParent(this);
  thread_->setObjectName(QStringLiteral("SessaoQuery"));
  connect(thread_, &QThread::finished, this, &QObject::deleteLater);
  // A program that ends does not leave the connection to be cut by the exit.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
    Encerrar();
    thread_->wait(QDeadlineTimer(kEsperaSaidaMs));
  });
  thread_->start();
}

SessaoQuery::~SessaoQuery() {
  if (thread_->isRunning()) {
    estado_->Terminar();
    thread_->wait();
  }
}

SessaoQuery* SessaoQuery::Abrir(const clsLigacaoBD& definicoes, const QString& basedados,
                                QList<TabelaQuery>& tabelas) {
  auto estado = std::make_shared<Estado>();
  estado->definicoes = definicoes;
  estado->basedados = basedados;
  auto* sessao = new SessaoQuery(estado);

  std::promise<QList<TabelaQuery>> promessa;
  estado->Agendar([e = estado.get(), &promessa] {
    try {
      e->ligacao = AbrirLigacao(e->definicoes, e->basedados);
      e->mysql = HandleMysql(e->ligacao);
      e->idLigacao = IdLigacao(e->mysql);
      promessa.set_value(ListarTabelas(e->ligacao));
    } catch (...) {
      e->mysql = nullptr;
      promessa.set_exception(std::current_exception());
    }
  });
  try {
    tabelas = promessa.get_future().get();
  } catch (...) {
    sessao->encerrada_ = true;
    estado->Terminar();
    sessao->thread_->wait();
    delete sessao;
    throw;
  }
  return sessao;
}

const QString& SessaoQuery::Basedados() const { return estado_->basedados; }

bool SessaoQuery::Executar(const QString& sql) {
  if (emCurso_ || encerrada_) return false;
  emCurso_ = true;
  static std::atomic<quint64> contador{0};
  const quint64 execucao = ++contador;
  estado_->execucao = execucao;
  estado_->Agendar([e = estado_.get(), sql] {
    ReceptorSessao receptor([e](Evento ev) { e->Publicar(std::move(ev)); });
    Evento fim;
    try {
      if (!e->mysql) throw ErroTabrivo(QStringLiteral("A ligação não está aberta."));
      fim = FimExecucao{ExecutarQuery(e->mysql, sql, receptor)};
    } catch (const ErroTabrivo& erro) {
      fim = ErroExecucao{erro.Descricao()};
    } catch (const std::exception& erro) {
      fim = ErroExecucao{QString::fromLocal8Bit(erro.what())};
    }
    e->execucao = 0;
    e->EsperarParagem();
    e->Publicar(std::move(fim));
  });
  return true;
}

void SessaoQuery::Parar() {
  if (!emCurso_) return;
  const quint64 execucao = estado_->execucao;
  if (execucao == 0) return;
  std::lock_guard bloqueio(estado_->mutex);
  // Already asked, and still on its way.
  if (estado_->paragem.valid() &&
      estado_->paragem.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  // The state keeps the future, whose end it awaits when it goes: the stop holds no share of it.
  estado_->paragem = std::async(std::launch::async, [e = estado_.get(), execucao] {
    if (e->execucao != execucao) return;
    try {
      PararQuery(e->definicoes, e->basedados, e->idLigacao);
    } catch (const ErroTabrivo& erro) {
      qWarning("KILL QUERY: %s", erro.what());
    }
  });
}

void SessaoQuery::Encerrar() {
  if (encerrada_) return;
  Parar();
  encerrada_ = true;
  estado_->Terminar();
}

void SessaoQuery::Escoar() {
  std::vector<Evento> eventos;
  {
    std::lock_guard bloqueio(estado_->mutex);
    eventos.swap(estado_->eventos);
    estado_->avisoPendente = false;
  }
  if (encerrada_) return;
  std::vector<LotePartilhado> lotes;
  auto entregarLotes = [&] {
    if (lotes.empty()) return;
    emit linhasRecebidas(lotes);
    lotes.clear();
  };
  for (Evento& ev : eventos) {
    if (auto* lote = std::get_if<LotePartilhado>(&ev)) {
      lotes.push_back(std::move(*lote));
      continue;
    }
    entregarLotes();
    if (auto* colunas = std::get_if<QList<ColunaResultado>>(&ev)) {
      emit colunasRecebidas(*colunas);
    } else if (auto* fim = std::get_if<FimExecucao>(&ev)) {
      emCurso_ = false;
      emit terminado(fim->resultado);
    } else if (auto* erro = std::get_if<ErroExecucao>(&ev)) {
      emCurso_ = false;
      emit falhou(erro->texto);
    }
    // A slot may have closed the session.
    if (encerrada_) return;
  }
  entregarLotes();
}

}  // namespace tabrivo
