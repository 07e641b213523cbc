#include "platform/style/SymbolTextButton.h"

#include "platform/style/Symbol.h"

#include <QPushButton>

namespace velmor::style {

namespace {

int gapFor(int side) {
    return (side * 3 + 6) / 7; // 6 for the 14-pixel symbol of body text
}

} // namespace

// The symbol on a canvas that is wider by the gap, so the text keeps its distance even
// where the style sheet leaves no spacing between icon and text.
QIcon spacedSymbol(const QString& symbol, const QColor& color, int side) {
    return symbolOnCanvas(symbol, color, side, spacedSymbolSize(side), QPoint(0, 0));
}

QSize spacedSymbolSize(int side) {
    return {side + gapFor(side), side};
}

QPushButton* symbolTextButton(const QString& text, const QString& symbol, ControlSize size, QWidget* parent) {
    auto* button = new QPushButton(spacedSymbol(symbol), text, parent);
    button->setIconSize(spacedSymbolSize());
    applyBordered(button, size);
    return button;
}

} // namespace velmor::style
