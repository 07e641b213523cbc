#pragma once

#include "platform/style/Colors.h"

#include <QColor>

class QAbstractButton;

namespace velmor::style {

enum class ControlSize { Regular, Large };

// The prominent bordered style: filled with the accent colour, white text.
void applyProminent(QAbstractButton* button, const QColor& accent = color::tint(),
                    ControlSize size = ControlSize::Regular);

// The bordered style: a subtle filled button.
void applyBordered(QAbstractButton* button, ControlSize size = ControlSize::Regular);

// The borderless / plain style: no background, text and icon only.
void applyPlain(QAbstractButton* button);

} // namespace velmor::style
