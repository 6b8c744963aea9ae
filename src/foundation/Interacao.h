#pragma once

#include <QString>

namespace tabrivo {

enum class Botoes { Ok, SimNao, SimNaoCancelar };
enum class Resposta { Ok, Sim, Nao, Cancelar };
enum class Icone { Nenhum, Informacao, Aviso, Erro, Pergunta };

// How a run meets the person. An engine never touches a widget: the window, the command
// line and the tests each give their own implementation.
class Interacao {
 public:
  virtual ~Interacao() = default;

  // A message with only an OK button; no title unless one is given.
  virtual void Mensagem(const QString& texto, const QString& titulo = QString(),
                        Icone icone = Icone::Nenhum) = 0;

  // A question; waits for the answer.
  virtual Resposta Perguntar(const QString& texto, Botoes botoes = Botoes::SimNao,
                             const QString& titulo = QString()) = 0;

  // A progress line; feito and total when the amount of work is known (total < 0 otherwise).
  virtual void Progresso(const QString& linha, qint64 feito = -1, qint64 total = -1) = 0;

  // True once the person asked to stop. The engine stops at its next safe point.
  virtual bool Cancelado() = 0;
};

// For work that nobody watches: messages go to the debug log, questions get their
// default answer (the first button: Ok or Sim), nothing is ever cancelled.
class InteracaoSilenciosa : public Interacao {
 public:
  void Mensagem(const QString& texto, const QString& titulo, Icone icone) override;
  Resposta Perguntar(const QString& texto, Botoes botoes, const QString& titulo) override;
  void Progresso(const QString& linha, qint64 feito, qint64 total) override;
  bool Cancelado() override { return false; }
};

}  // namespace tabrivo
