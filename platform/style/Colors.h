#pragma once

#include <QColor>

namespace velmor::style::color {

// Label colours of the dark appearance.
QColor primary();   // text
QColor secondary(); // subdued text
QColor tertiary();  // hints, chevrons

// System colours of the dark appearance.
QColor blue();
QColor green();
QColor pink();
QColor orange();
QColor red();
QColor grey();
QColor yellow();
QColor purple();

// The main window's accent: sRGB (0.5, 0.3, 1.0).
QColor tint();

QColor windowBackground();
QColor controlBackground();

// `c` with its alpha replaced.
QColor withOpacity(QColor c, qreal opacity);

} // namespace velmor::style::color
