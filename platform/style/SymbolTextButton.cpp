#include "platform/style/SymbolTextButton.h"

#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"

#include <QPainter>
#include <QPushButton>

namespace velmor::style {

namespace {

constexpr int symbolSide = 14;
constexpr int gap = 6;

} // namespace

// The symbol on a canvas that is wider by the gap, so the text keeps its distance even
// where the style sheet leaves no spacing between icon and text.
QIcon spacedSymbol(const QString& symbol) {
    return spacedSymbol(symbol, color::primary());
}

QIcon spacedSymbol(const QString& symbol, const QColor& color) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        QPixmap canvas(qRound((symbolSide + gap) * ratio), qRound(symbolSide * ratio));
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.drawPixmap(0, 0, symbolPixmap(symbol, color, symbolSide, ratio));
        painter.end();
        canvas.setDevicePixelRatio(ratio);
        icon.addPixmap(canvas);
    }
    return icon;
}

QPushButton* symbolTextButton(const QString& text, const QString& symbol, ControlSize size, QWidget* parent) {
    auto* button = new QPushButton(spacedSymbol(symbol), text, parent);
    button->setIconSize(spacedSymbolSize);
    applyBordered(button, size);
    return button;
}

} // namespace velmor::style
