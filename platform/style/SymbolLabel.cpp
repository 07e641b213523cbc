/*
 * Shows one symbol as a pixmap rendered at the widget's device pixel ratio, in a widget fixed to
 * the symbol's square size; setSymbol redraws it and records the name.
 */
#include "platform/style/SymbolLabel.h"

#include "platform/style/Symbol.h"

namespace velmor::style {

SymbolLabel::SymbolLabel(const QString& symbol, const QColor& color, int size, QWidget* parent)
    : QLabel(parent), size_(size) {
    setAlignment(Qt::AlignCenter);
    setSymbol(symbol, color);
}

void SymbolLabel::setSymbol(const QString& symbol, const QColor& color) {
    symbol_ = symbol;
    setPixmap(symbolPixmap(symbol, color, size_, devicePixelRatioF()));
    setFixedSize(size_, size_);
}

} // namespace velmor::style
