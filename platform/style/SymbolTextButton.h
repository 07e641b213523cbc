#pragma once

#include "platform/style/Buttons.h"

#include <QIcon>
#include <QSize>
#include <QString>

class QPushButton;
class QWidget;

namespace velmor::style {

// A symbol followed by a small gap, as the icon of a button with text.
QIcon spacedSymbol(const QString& symbol);
// The same in a colour of its own (white on a prominent button).
QIcon spacedSymbol(const QString& symbol, const QColor& color);
inline constexpr QSize spacedSymbolSize(20, 14);

// A bordered button with a symbol before its text, a small gap between them.
QPushButton* symbolTextButton(const QString& text, const QString& symbol, ControlSize size, QWidget* parent);

} // namespace velmor::style
