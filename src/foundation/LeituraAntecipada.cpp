#include "foundation/LeituraAntecipada.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tabrivo {

LeituraAntecipada::LeituraAntecipada(std::vector<QByteArray> pastas, int fios) : pastas_(std::move(pastas)) {
#ifdef Q_OS_LINUX
  const int n = std::min<int>(fios, static_cast<int>(pastas_.size()));
  for (int k = 0; k < n; ++k) fios_.emplace_back([this] { Ler(); });
#else
  Q_UNUSED(fios);
#endif
}

LeituraAntecipada::~LeituraAntecipada() {
  parar_ = true;
  for (std::thread& f : fios_) f.join();
}

void LeituraAntecipada::Ler() {
#ifdef Q_OS_LINUX
  char bloco[4096];
  while (!parar_) {
    const size_t k = proxima_++;
    if (k >= pastas_.size()) return;
    // Without touching the folder's access time (a write of its own), where the owner allows.
    const int modo = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(pastas_[k].constData(), modo | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::open(pastas_[k].constData(), modo);
    if (fd < 0) continue;
    // The first entries are enough: they are in the block that a move rewrites.
    [[maybe_unused]] const ssize_t lidos = ::getdents64(fd, bloco, sizeof bloco);
    ::close(fd);
  }
#endif
}

}  // namespace tabrivo
