#pragma once

#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"

#include <QIcon>
#include <QSize>
#include <QString>

class QPushButton;
class QWidget;

namespace velmor::style {

// A symbol `side` pixels high followed by a small gap, as the icon of a button with text.
QIcon spacedSymbol(const QString& symbol, const QColor& color = color::primary(), int side = 14);
// The icon size that goes with spacedSymbol.
QSize spacedSymbolSize(int side = 14);

// A bordered button with a symbol before its text, a small gap between them.
QPushButton* symbolTextButton(const QString& text, const QString& symbol, ControlSize size, QWidget* parent);

} // namespace velmor::style
