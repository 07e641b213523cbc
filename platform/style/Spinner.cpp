/*
 * Draws an indeterminate spinner: a faint full circle with a 100-degree arc in the palette's
 * WindowText colour turning over it. A timer advances the arc only while the widget is shown, and
 * each tick repaints it.
 */
#include "platform/style/Spinner.h"

#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QPainter>

namespace velmor::style {

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // At 30 degrees every 50 ms the arc makes one full turn in 12 ticks, which is 600 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void Spinner::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the size but never below 1.5: 3 px at size 24, and 1.5 px at size
    // 11. The box is inset by the stroke so that it is not clipped.
    const qreal pen = qMax(1.5, size_ / 8.0);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(QColor(255, 255, 255, 50), pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(palette().color(QPalette::WindowText), pen, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(box, -angle_ * 16, 100 * 16);
}

Spinner* smallSpinner(QWidget* parent) {
    auto* spinner = new Spinner(11, parent);
    setTextColor(spinner, color::secondary());
    return spinner;
}

} // namespace velmor::style
