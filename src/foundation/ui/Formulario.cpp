/*
 * Creates named child widgets and places labels, controls and buttons into grid and box layouts
 * for the tool windows' forms.
 */
#include "foundation/ui/Formulario.h"

namespace tabrivo::ui {

QLabel* Etiqueta(QWidget* pai, const char* nome, const QString& texto) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QString::fromLatin1(nome));
  return l;
}

QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto) {
  auto* b = new QPushButton(texto, pai);
  b->setObjectName(QString::fromLatin1(nome));
  b->setAutoDefault(false);
  return b;
}

void LinhaFormulario(QGridLayout* grelha, int linha, QLabel* etiqueta, QWidget* controlo, int colunas) {
  // As the buddy, the control receives focus through the label's mnemonic (an "&" in its text).
  etiqueta->setBuddy(controlo);
  grelha->addWidget(etiqueta, linha, 0);
  grelha->addWidget(controlo, linha, 1, 1, colunas);
}

QHBoxLayout* LinhaBotoes(std::initializer_list<QWidget*> esquerda, std::initializer_list<QWidget*> direita) {
  auto* botoes = new QHBoxLayout;
  for (QWidget* w : esquerda) botoes->addWidget(w);
  // The stretch takes the spare width, so the widgets in direita sit at the right edge.
  botoes->addStretch();
  for (QWidget* w : direita) botoes->addWidget(w);
  return botoes;
}

}  // namespace tabrivo::ui
