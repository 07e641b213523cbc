/*
 * Builds labels that show their text verbatim in a given font or text style and colour, and
 * one-pixel divider lines; both take their colour from the widget's palette, not a style sheet.
 */
#include "platform/style/Text.h"

#include "platform/style/Colors.h"

#include <QFrame>

namespace velmor::style {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

QLabel* plainLabel(const QString& text, TextStyle style, const QColor& color, QWidget* parent,
                   std::optional<QFont::Weight> weight) {
    return plainLabel(text, velmor::style::textFont(style, weight), color, parent);
}

// Sets WindowText, Text and ButtonText together, so any widget that paints its text with one of
// these roles takes the colour.
void setTextColor(QWidget* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    label->setPalette(p);
}

QColor dividerColor() {
    // White at alpha 30 of 255, about 12% coverage, so the line stays faint on any background.
    return QColor(255, 255, 255, 30);
}

QWidget* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    // A frame with no shape paints nothing of its own; filling its background with the palette's
    // Window colour is what makes the line visible.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, dividerColor());
    line->setPalette(p);
    // The line is 1 pixel thick across its direction and grows to fill the layout along it.
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        line->setFixedWidth(1);
        line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    return line;
}

} // namespace velmor::style
