#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tabrivo {

// Runs trabalho(k) for k = 0, 1, ... quantos - 1 on up to `fios` threads, this one among
// them, each thread taking the next k in order. Before taking one, a thread asks
// continuar(k) and stops when it says no; every k taken is finished, so the pieces done are
// always the first ones. The first failure stops the threads from taking more and is raised
// here once all have stopped.
inline void EmParalelo(size_t quantos, size_t fios, const std::function<bool(size_t)>& continuar,
                       const std::function<void(size_t)>& trabalho) {
  std::atomic<size_t> proximo{0};
  std::atomic<bool> parar{false};
  std::mutex m;
  std::exception_ptr falha;
  auto correr = [&] {
    for (;;) {
      if (parar || !continuar(proximo.load())) return;
      const size_t k = proximo++;
      if (k >= quantos) return;
      try {
        trabalho(k);
      } catch (...) {
        std::lock_guard<std::mutex> l(m);
        if (!falha) falha = std::current_exception();
        parar = true;
        return;
      }
    }
  };
  std::vector<std::thread> outros;
  for (size_t k = 1; k < fios && k < quantos; ++k) outros.emplace_back(correr);
  correr();
  for (std::thread& t : outros) t.join();
  if (falha) std::rethrow_exception(falha);
}

}  // namespace tabrivo
