#pragma once

#include <QByteArray>
#include <atomic>
#include <thread>
#include <vector>

namespace tabrivo {

// Reads folders ahead of the moves that will need them. A folder moved into another folder
// has its own first block rewritten (its ".." entry), and when that block is not in memory
// each move waits for the disk on its own. Threads read the listed folders in their order,
// several at a time (a disk answers many reads at once about as fast as one), while the
// moves go on; a folder gone or changed meanwhile is simply skipped. Only reads: nothing is
// followed through a link, nothing is changed, not even a folder's access time.
class LeituraAntecipada {
 public:
  explicit LeituraAntecipada(std::vector<QByteArray> pastas, int fios = 16);
  ~LeituraAntecipada();
  LeituraAntecipada(const LeituraAntecipada&) = delete;
  LeituraAntecipada& operator=(const LeituraAntecipada&) = delete;

 private:
  void Ler();

  std::vector<QByteArray> pastas_;
  std::atomic<size_t> proxima_{0};
  std::atomic<bool> parar_{false};
  std::vector<std::thread> fios_;
};

}  // namespace tabrivo
