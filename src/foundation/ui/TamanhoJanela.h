#pragma once

#include <QSize>

class QWidget;

// The size of a tool window: it opens large enough to show its whole content (and its
// title), never larger than the space it opens in; and a form stretched by a maximized
// frame keeps a readable width, its fields at the top instead of spread over the height.
namespace tabrivo::ui {

// The width a form of labels and fields keeps at most.
inline constexpr int kLarguraFormulario = 760;

// Keeps the form of janela (its layout) at most larguraMaxima wide, centred, and, when
// nothing in it grows in height (no list, no table), at the top of the window. Call it once
// the window's layout is set; it follows every resize. larguraMaxima 0: no width limit.
void AjustarFormulario(QWidget* janela, int larguraMaxima = kLarguraFormulario);

// The size a window opens at: what its content asks for (or the size it was given, when
// larger), wide enough for its title, within disponivel (an empty size: no limit).
QSize TamanhoInicial(const QWidget& janela, const QSize& disponivel = QSize());

}  // namespace tabrivo::ui
