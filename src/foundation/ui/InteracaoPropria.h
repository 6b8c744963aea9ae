#pragma once

#include <QWidget>
#include <memory>

#include "foundation/Interacao.h"
#include "foundation/ui/InteracaoJanela.h"

namespace tabrivo {

// The Interacao a window uses: the one it was given (tests pass theirs), or message
// boxes owned by the window itself.
class InteracaoPropria {
 public:
  InteracaoPropria(Interacao* dada, QWidget* janela)
      : propria_(dada ? nullptr : std::make_unique<InteracaoJanela>(janela)),
        usada_(dada ? dada : propria_.get()) {}

  Interacao* get() const { return usada_; }
  Interacao* operator->() const { return usada_; }
  Interacao& operator*() const { return *usada_; }

 private:
  std::unique_ptr<Interacao> propria_;
  Interacao* usada_;
};

}  // namespace tabrivo
