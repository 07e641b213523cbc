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

// The same as an icon, for buttons and list entries.
QIcon symbolIcon(const QString& name, const QColor& color, int size = 16);

} // namespace velmor::style
