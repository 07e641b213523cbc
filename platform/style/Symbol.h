#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace velmor::style {

// The resource path of a system symbol ("plus.circle.fill"); empty when the symbol is not bundled.
QString symbolResource(const QString& name);

// A symbol drawn in one colour, `size` pixels square (device-independent), sharp on high-DPI screens.
QPixmap symbolPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// The same as an icon, for buttons and list entries. With a `place` larger than the symbol (the
// icon size of a button that keeps the style's own), the ratio-2 form is the symbol centred on a
// canvas of that size: Qt draws an icon smaller than its place as it is at ratio 1, but scales
// the ratio-2 form up to fill the place.
QIcon symbolIcon(const QString& name, const QColor& color, int size = 16, int place = 0);

// The symbol, `size` pixels square, drawn at `at` on a transparent canvas of `canvas` (all in
// device-independent pixels), as an icon sharp at ratios 1 and 2.
QIcon symbolOnCanvas(const QString& name, const QColor& color, int size, QSize canvas, QPoint at);

} // namespace velmor::style
