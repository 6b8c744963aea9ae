/*
 * Puts the items and selection computed by the engine-side fillers into a combo or list widget.
 * Each wrapper queries through the engine half and then hands the result to MostrarItens, which
 * clears the widget before adding.
 */
#include "foundation/ui/PreencherWidgets.h"

namespace tabrivo {

void MostrarItens(QComboBox& combo, const ItensLista& itens) {
  combo.clear();
  combo.addItems(itens.itens);
  // A negative seleccionado leaves the current item as the widget set it when the items were
  // added.
  if (itens.seleccionado >= 0) combo.setCurrentIndex(itens.seleccionado);
}

void MostrarItens(QListWidget& lista, const ItensLista& itens) {
  lista.clear();
  lista.addItems(itens.itens);
  // For the list, a negative seleccionado leaves no row chosen by this call.
  if (itens.seleccionado >= 0) lista.setCurrentRow(itens.seleccionado);
}

// This filler keeps the choice by text, not by the index the engine returns, so a reload never
// moves the person's selection to another database.
void PreencherComboBasesDados(Ligacao& ligacao, QComboBox& combo) {
  // The selection is kept as the combo had it, when that item still exists.
  const QString actual = combo.currentText();
  const ItensLista itens = PreencherComboBasesDados(ligacao);
  combo.clear();
  combo.addItems(itens.itens);
  const int i = combo.findText(actual);
  // A name that has vanished leaves the combo on whatever addItems made current.
  if (i >= 0) combo.setCurrentIndex(i);
}

void PreencherCombo(Ligacao& ligacao, QComboBox& combo, const QString& sql, const QString& valorSeleccionado,
                    const QVariantList& valores) {
  MostrarItens(combo, PreencherCombo(ligacao, sql, valorSeleccionado, valores));
}

void PreencherComboCampos(Ligacao& ligacao, QComboBox& combo, const QString& tabela,
                          const QString& campoSeleccionado) {
  MostrarItens(combo, PreencherComboCampos(ligacao, tabela, campoSeleccionado));
}

void PreencherLista(Ligacao& ligacao, QListWidget& lista, const QString& sql,
                    const QString& valorSeleccionado, const QVariantList& valores) {
  MostrarItens(lista, PreencherLista(ligacao, sql, valorSeleccionado, valores));
}

}  // namespace tabrivo
