/*
 * Draws a checkable toggle itself, fixed at its 32 by 18 size hint: each paint fills a rounded
 * track in the on or off colour, then puts a round knob at the right end when checked and at the
 * left when not.
 */
#include "platform/style/Switch.h"

#include "platform/style/Colors.h"

#include <QPainter>

namespace velmor::style {

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? color::blue() : color::switchTrackOff());
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // With the 32 by 18 size, the track spans 0.5 to 31.5 horizontally and is 17 high, so the knob
    // is 13 across and starts at x 16.5 when checked or 2.5 when not, leaving 2 points of track
    // around it.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(color::switchKnob());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace velmor::style
