#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "foundation/Interacao.h"

class QWidget;

// What a bulk run would change, shown before it starts, as its command line's --simular
// prints it: the totals, the rows per table, the codes and the folders; then the question.
namespace tabrivo::ui {

struct Previsao {
  QString resumo;                                  // the totals, a few lines
  std::vector<std::pair<QString, qint64>> linhas;  // table (or table.column) -> rows that change
  QStringList codigos;                             // "antigo -> novo" of the codes that change
  QStringList pastas;                              // "origem -> destino" of the folders that move
  QStringList avisos;                              // what the person should know before answering
};

// The preview as text: the summary, then each list, long lists cut after maxPorLista
// entries with a line saying how many more there are.
QString TextoPrevisao(const Previsao& previsao, int maxPorLista = 20);

// Shows the preview and asks pergunta (Sim/Não). With the window's own message boxes
// (InteracaoJanela) a dialog lists everything, in tabs; any other Interacao (a test's, a
// worker's) gets the text of TextoPrevisao followed by the question.
Resposta PerguntarPrevisao(Interacao& interacao, QWidget* janela, const QString& titulo,
                           const Previsao& previsao, const QString& pergunta);

}  // namespace tabrivo::ui
