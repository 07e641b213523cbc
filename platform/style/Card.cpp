/*
 * A frameless panel that paints a rounded rectangle. It draws the fill, then the highlight colour
 * over it while highlighted, then an outline when the outline has width and visible alpha. Each
 * setter stores its value and schedules a repaint. setHighlighted skips the repaint when the state
 * does not change.
 */
#include "platform/style/Card.h"

#include <QPainter>
#include <QPainterPath>

namespace velmor::style {

Card::Card(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
}

void Card::setCornerRadius(qreal radius) {
    radius_ = radius;
    update();
}
void Card::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}
void Card::setStroke(const QColor& stroke, qreal width) {
    stroke_ = stroke;
    strokeWidth_ = width;
    update();
}
void Card::setHighlight(const QColor& highlight) {
    highlight_ = highlight;
    update();
}
void Card::setHighlighted(bool on) {
    if (highlighted_ == on) {
        return;
    }
    highlighted_ = on;
    update();
}

void Card::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the stroke so the outline, centred on the path, stays inside the widget; a
    // width of 2 insets by 1 on each side.
    const qreal inset = strokeWidth_ / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, radius_, radius_);
    painter.fillPath(path, fill_);
    if (highlighted_) {
        painter.fillPath(path, highlight_);
    }
    // The stroke defaults to transparent with width 0, so a new card draws no outline.
    if (strokeWidth_ > 0 && stroke_.alpha() > 0) {
        painter.setPen(QPen(stroke_, strokeWidth_));
        painter.drawPath(path);
    }
}

} // namespace velmor::style
