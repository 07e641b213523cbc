#include "platform/style/Colors.h"

namespace velmor::style::color {

QColor primary() {
    return QColor(255, 255, 255, 217);
}
QColor secondary() {
    return QColor(255, 255, 255, 140);
}
QColor tertiary() {
    return QColor(255, 255, 255, 64);
}

QColor blue() {
    return QColor(10, 132, 255);
}
QColor green() {
    return QColor(48, 209, 88);
}
QColor pink() {
    return QColor(255, 55, 95);
}
QColor orange() {
    return QColor(255, 159, 10);
}
QColor red() {
    return QColor(255, 69, 58);
}
QColor grey() {
    return QColor(142, 142, 147);
}
QColor yellow() {
    return QColor(255, 214, 10);
}
QColor purple() {
    return QColor(191, 90, 242);
}

QColor tint() {
    return QColor::fromRgbF(0.5f, 0.3f, 1.0f, 1.0f);
}

QColor windowBackground() {
    return QColor(30, 30, 30);
}
QColor controlBackground() {
    return QColor(38, 38, 40);
}

QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace velmor::style::color
