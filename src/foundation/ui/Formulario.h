#pragma once

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <initializer_list>

// Small pieces that every tool window builds its form from: controls named as the code
// refers to them, a label beside its control, a row of buttons.
namespace tabrivo::ui {

// A control of type W, child of pai, whose objectName is nome.
template <class W>
W* Controlo(QWidget* pai, const char* nome) {
  auto* w = new W(pai);
  w->setObjectName(QString::fromLatin1(nome));
  return w;
}

QLabel* Etiqueta(QWidget* pai, const char* nome, const QString& texto);
// A button that Enter does not press on its own.
QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto);

// The label in the first column of a grid row, its control beside it over `colunas` columns;
// the label is the control's buddy.
void LinhaFormulario(QGridLayout* grelha, int linha, QLabel* etiqueta, QWidget* controlo, int colunas = 1);

// A row of buttons: `esquerda` at the left, `direita` at the right.
QHBoxLayout* LinhaBotoes(std::initializer_list<QWidget*> esquerda, std::initializer_list<QWidget*> direita);

}  // namespace tabrivo::ui
