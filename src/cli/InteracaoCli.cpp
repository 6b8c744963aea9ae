#include "cli/InteracaoCli.h"

#include <csignal>

#include "cli/Saida.h"
#include "cli/Terminal.h"
#include "foundation/ErroTabrivo.h"

namespace tabrivo::cli {

namespace {

QString ComTitulo(const QString& texto, const QString& titulo) {
  return titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto;
}

QString NomeResposta(Resposta r) {
  switch (r) {
    case Resposta::Sim:
      return QStringLiteral("sim");
    case Resposta::Nao:
      return QStringLiteral("não");
    case Resposta::Cancelar:
      return QStringLiteral("cancelar");
    case Resposta::Ok:
      break;
  }
  return QStringLiteral("ok");
}

// The answer typed at the prompt, or nothing when it is not one of the offered answers.
std::optional<Resposta> LerResposta(const QString& texto, Botoes botoes) {
  const QString t = texto.trimmed().toLower();
  if (t == QLatin1String("s") || t == QLatin1String("sim")) return Resposta::Sim;
  if (t == QLatin1String("n") || t == QLatin1String("não") || t == QLatin1String("nao")) return Resposta::Nao;
  if (botoes == Botoes::SimNaoCancelar && (t == QLatin1String("c") || t == QLatin1String("cancelar")))
    return Resposta::Cancelar;
  return std::nullopt;
}

}  // namespace

InteracaoCli::InteracaoCli(std::optional<Resposta> respostaFixa, int intervaloMs)
    : respostaFixa_(respostaFixa), intervaloMs_(intervaloMs) {}

void InteracaoCli::Mensagem(const QString& texto, const QString& titulo, Icone icone) {
  if (icone == Icone::Aviso || icone == Icone::Erro) ++avisos_;
  Erros() << ComTitulo(texto, titulo) << Qt::endl;
}

Resposta InteracaoCli::Perguntar(const QString& texto, Botoes botoes, const QString& titulo) {
  if (botoes == Botoes::Ok) {
    Mensagem(texto, titulo);
    return Resposta::Ok;
  }
  const QString pergunta = ComTitulo(texto, titulo);
  if (respostaFixa_) {
    Erros() << pergunta << QStringLiteral(" -> ") << NomeResposta(*respostaFixa_) << Qt::endl;
    return *respostaFixa_;
  }
  if (!EntradaETerminal())
    throw ErroTabrivo(
        QStringLiteral("Pergunta sem resposta: \"%1\". Sem terminal, responda com --sim ou --nao.")
            .arg(pergunta));
  const QString opcoes =
      botoes == Botoes::SimNaoCancelar ? QStringLiteral(" [s/n/c] ") : QStringLiteral(" [s/n] ");
  for (;;) {
    const std::optional<QString> linha = LerLinha(pergunta + opcoes);
    // The end of the input declines: nothing is done that was not agreed to.
    if (!linha) return botoes == Botoes::SimNaoCancelar ? Resposta::Cancelar : Resposta::Nao;
    if (const std::optional<Resposta> r = LerResposta(*linha, botoes)) return *r;
  }
}

void InteracaoCli::Progresso(const QString& linha, qint64 feito, qint64 total) {
  // For the tests that kill a run at a chosen point: the process ends at once, as if
  // the machine had stopped, at the N-th progress report.
  static const qint64 matarNo = qEnvironmentVariableIntValue("TABRIVO_TESTE_MATAR_NO_PROGRESSO");
  static qint64 contagem = 0;
  if (matarNo > 0 && ++contagem >= matarNo) ::raise(SIGKILL);
  // The first and the last report of a counted step are always shown.
  const bool marco = total > 0 && (feito == 0 || feito >= total);
  if (houveProgresso_ && !marco && relogio_.isValid() && relogio_.elapsed() < intervaloMs_) return;
  houveProgresso_ = true;
  relogio_.start();
  QString texto = linha;
  if (total > 0)
    texto += QStringLiteral(" [%1/%2, %3%]").arg(feito).arg(total).arg(feito * 100 / total);
  else if (feito >= 0)
    texto += QStringLiteral(" [%1]").arg(feito);
  Erros() << texto << Qt::endl;
}

bool InteracaoCli::Cancelado() { return InterrupcaoPedida(); }

}  // namespace tabrivo::cli
