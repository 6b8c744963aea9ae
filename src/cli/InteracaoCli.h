#pragma once

#include <QElapsedTimer>
#include <optional>

#include "foundation/Interacao.h"

namespace tabrivo::cli {

// The terminal's Interacao. Messages and progress lines go to standard error, progress at
// most once per intervalo (the very first line and the line that completes a count always
// show).
// A question takes the fixed answer of --sim / --nao when given, else is asked on the
// terminal; with neither, it is an error (ErroTabrivo), never a silent guess.
class InteracaoCli : public Interacao {
 public:
  // respostaFixa: Sim for --sim, Nao for --nao, nothing otherwise.
  explicit InteracaoCli(std::optional<Resposta> respostaFixa = std::nullopt, int intervaloMs = 250);

  void Mensagem(const QString& texto, const QString& titulo = QString(),
                Icone icone = Icone::Nenhum) override;
  Resposta Perguntar(const QString& texto, Botoes botoes = Botoes::SimNao,
                     const QString& titulo = QString()) override;
  void Progresso(const QString& linha, qint64 feito = -1, qint64 total = -1) override;
  bool Cancelado() override;  // after Ctrl+C

  // How many warnings and errors were shown (for example a settings file that could not
  // be written): a command that reported one ends with an error code.
  int Avisos() const { return avisos_; }

 private:
  std::optional<Resposta> respostaFixa_;
  int intervaloMs_;
  QElapsedTimer relogio_;
  bool houveProgresso_ = false;
  int avisos_ = 0;
};

}  // namespace tabrivo::cli
