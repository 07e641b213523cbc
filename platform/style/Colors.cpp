/*
 * Returns the fixed colours of the dark appearance, building each one fresh on every call. Label
 * colours are white at falling alpha, and the system colours are opaque. Most surface and overlay
 * colours are white or black at low alpha, so they blend with what lies beneath. sidebarSelection,
 * link and newEventText are derived from tint or blue.
 */
#include "platform/style/Colors.h"

namespace velmor::style::color {

QColor primary() {
    // An alpha of 217 of 255 is about 85%. Secondary's 140 is about 55%, and tertiary's 64 about
    // 25%.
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

QColor softShadow() {
    return QColor(0, 0, 0, 84);
}
QColor cardHighlight() {
    return QColor(255, 255, 255, 10);
}
QColor rowHover() {
    return QColor(255, 255, 255, 12);
}
QColor listHover() {
    return QColor(255, 255, 255, 15);
}
QColor sidebarSelection() {
    // Replaces tint's full alpha with 0.55, so the same hue shows at a little over half strength.
    return withOpacity(tint(), 0.55);
}
QColor progressTrack() {
    return QColor(255, 255, 255, 30);
}
QColor switchTrackOff() {
    return QColor(255, 255, 255, 40);
}
QColor switchKnob() {
    return QColor(255, 255, 255, 235);
}
QColor materialFill() {
    return QColor(58, 58, 62, 215);
}
QColor materialStroke() {
    return QColor(255, 255, 255, 22);
}
QColor alternateRow() {
    return QColor(255, 255, 255, 10);
}
QColor stripEdge() {
    return QColor(255, 255, 255, 30);
}
QColor formStroke() {
    return QColor(255, 255, 255, 18);
}
QColor sheetBackground() {
    return QColor(40, 40, 43);
}
QColor sheetEdge() {
    return QColor(255, 255, 255, 40);
}
QColor accountButtonFill() {
    return QColor(51, 51, 51, 77);
}
QColor accountButtonStroke() {
    return QColor(255, 255, 255, 77);
}
QColor signedInMark() {
    return QColor::fromRgbF(0.2f, 1.0f, 0.2f);
}
QColor offlineBadgeFill() {
    return QColor(255, 149, 0, 38);
}
QColor link() {
    // lighter(130) gives a shade 30% brighter than blue itself.
    return blue().lighter(130);
}
QColor newEventText() {
    return tint().lighter(140);
}

QColor signInBackgroundTop() {
    return QColor::fromRgbF(0.1f, 0.05f, 0.2f);
}
QColor signInBackgroundBottom() {
    return QColor::fromRgbF(0.2f, 0.1f, 0.3f);
}

QColor withOpacity(QColor c, qreal opacity) {
    // The opacity is a fraction from 0 to 1; 0.15 on an opaque colour gives an alpha of about 38.
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace velmor::style::color
