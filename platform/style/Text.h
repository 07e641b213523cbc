#pragma once

#include "platform/style/TextStyle.h"

#include <QColor>
#include <QLabel>

namespace velmor::style {

// A label that shows its text verbatim (never as rich text), in a text style and colour.
QLabel* plainLabel(const QString& text, TextStyle style, const QColor& color, QWidget* parent = nullptr,
                   std::optional<QFont::Weight> weight = std::nullopt);

// The same with an explicit font.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

// Sets a label's text colour through its palette.
void setTextColor(QWidget* label, const QColor& color);

// A thin separator line, horizontal or vertical.
QWidget* divider(Qt::Orientation orientation, QWidget* parent = nullptr);
// Its colour, for lines that are drawn rather than made of widgets.
QColor dividerColor();

} // namespace velmor::style
