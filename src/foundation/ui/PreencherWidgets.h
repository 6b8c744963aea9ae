#pragma once

#include <QComboBox>
#include <QListWidget>

#include "foundation/modADO.h"

namespace tabrivo {

// Widget halves of the fillers: the items and selection that the engine half returned.
void MostrarItens(QComboBox& combo, const ItensLista& itens);
void MostrarItens(QListWidget& lista, const ItensLista& itens);

void PreencherComboBasesDados(Ligacao& ligacao, QComboBox& combo);
void PreencherCombo(Ligacao& ligacao, QComboBox& combo, const QString& sql, const QString& valorSeleccionado,
                    const QVariantList& valores = {});
void PreencherComboCampos(Ligacao& ligacao, QComboBox& combo, const QString& tabela,
                          const QString& campoSeleccionado);
void PreencherLista(Ligacao& ligacao, QListWidget& lista, const QString& sql,
                    const QString& valorSeleccionado, const QVariantList& valores = {});

}  // namespace tabrivo
