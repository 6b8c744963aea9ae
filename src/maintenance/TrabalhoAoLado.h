#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// One thread beside a run, for work that waits on the disk while the run's own thread waits
// on the server: one piece at a time, started by the run and waited for by it. What the
// piece raises is raised again by the wait, in the run's thread. Between the start and the
// wait, the piece is the only one to touch what it was given.
namespace tabrivo {

class TrabalhoAoLado {
 public:
  TrabalhoAoLado() : fio_([this] { Correr(); }) {}
  ~TrabalhoAoLado() {
    {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait(l, [this] { return !ocupado_; });
      fim_ = true;
    }
    cv_.notify_all();
    fio_.join();
  }
  TrabalhoAoLado(const TrabalhoAoLado&) = delete;
  TrabalhoAoLado& operator=(const TrabalhoAoLado&) = delete;

  // Starts a piece; the one before must have been waited for.
  void Iniciar(std::function<void()> trabalho) {
    {
      std::lock_guard<std::mutex> l(m_);
      trabalho_ = std::move(trabalho);
      erro_ = nullptr;
      ocupado_ = true;
    }
    cv_.notify_all();
  }

  // Waits for the piece to end; raises what the piece raised.
  void Esperar() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return !ocupado_; });
    if (erro_) {
      std::exception_ptr e = erro_;
      erro_ = nullptr;
      std::rethrow_exception(e);
    }
  }

  // Waits for the piece to end, whatever came of it (before cleaning up after a failure).
  void Parar() noexcept {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return !ocupado_; });
    erro_ = nullptr;
  }

 private:
  void Correr() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      cv_.wait(l, [this] { return fim_ || ocupado_; });
      if (!ocupado_) return;
      std::function<void()> trabalho = std::move(trabalho_);
      trabalho_ = nullptr;
      l.unlock();
      std::exception_ptr erro;
      try {
        trabalho();
      } catch (...) {
        erro = std::current_exception();
      }
      l.lock();
      erro_ = erro;
      ocupado_ = false;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::function<void()> trabalho_;
  std::exception_ptr erro_;
  bool ocupado_ = false;
  bool fim_ = false;
  std::thread fio_;  // last: started once the rest is ready
};

}  // namespace tabrivo
