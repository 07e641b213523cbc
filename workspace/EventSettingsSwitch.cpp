/*
 * Paints a checkable button as a pill-shaped track with a round knob. When checked, the knob sits
 * on the right and the track is blue; when unchecked, the knob sits on the left with the off
 * colour. The whole switch is drawn faded while disabled.
 */
#include "workspace/EventSettingsSwitch.h"

#include "platform/style/Colors.h"

#include <QPainter>

namespace velmor {

EventSettingsSwitch::EventSettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void EventSettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The half-pixel inset keeps the antialiased edge inside the widget. At 32x18 the track is
    // 31x17 with radius 8.5.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? style::color::blue() : style::color::switchTrackOff());
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // The knob is the track height less 4, leaving 2 pixels on each side. Example: 13 across, so
    // when checked x = 31.5 - 2 - 13 = 16.5.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(style::color::switchKnob());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace velmor
