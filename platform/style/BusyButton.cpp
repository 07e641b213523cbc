/*
 * A push button whose setBusy shows a spinner icon in front of the busy text. A 50 ms timer
 * redraws the spinner, moving its arc 30 degrees on each tick. The idle size hint is captured on
 * the first switch to busy, and sizeHint never falls below it while busy. While busy, setLabel
 * only stores the idle text; setBusy(false) shows it again.
 */
#include "platform/style/BusyButton.h"

#include <QPainter>
#include <QPixmap>

namespace velmor::style {

namespace {

// The spinner at about seven tenths of a regular control's symbol.
constexpr int spinnerSide = 11;

} // namespace

BusyButton::BusyButton(const QString& label, QWidget* parent) : QPushButton(label, parent), label_(label) {
    setAutoDefault(false);
    turn_.setInterval(50);
    connect(&turn_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees make one full turn every 600 ms.
        angle_ = (angle_ + 30) % 360;
        drawSpinner();
    });
}

void BusyButton::setLabel(const QString& label) {
    label_ = label;
    if (!busy_)
        setText(label_);
    updateGeometry();
}

void BusyButton::setBusy(bool busy, const QString& busyText) {
    if (busy) {
        if (!busy_) {
            // Measured before the icon and busy text change the hint, so this is the idle size.
            idleSize_ = QPushButton::sizeHint();
            busy_ = true;
            setIconSize(QSize(spinnerSide, spinnerSide));
            drawSpinner();
            turn_.start();
        }
        setText(busyText);
    } else if (busy_) {
        busy_ = false;
        turn_.stop();
        setIcon(QIcon());
        setText(label_);
    }
    // With no busy text the accessible name stays the idle label, so a button showing only the
    // spinner still has a name.
    setAccessibleName(busy_ && busyText.isEmpty() ? label_ : text());
    updateGeometry();
}

QSize BusyButton::minimumSizeHint() const {
    // The minimum equals the preferred size, so a layout cannot squeeze the button below its idle
    // width.
    return sizeHint();
}

QSize BusyButton::sizeHint() const {
    const QSize current = QPushButton::sizeHint();
    return busy_ ? current.expandedTo(idleSize_) : current;
}

void BusyButton::drawSpinner() {
    const qreal ratio = devicePixelRatioF();
    // Drawn in device pixels and tagged with the ratio, so the spinner is not blurred on
    // high-density screens.
    QPixmap frame(QSize(spinnerSide, spinnerSide) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = 1.5;
    const QRectF box = QRectF(0, 0, spinnerSide, spinnerSide).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(QColor(255, 255, 255, 60), pen));
    painter.drawEllipse(box);
    painter.setPen(QPen(QColor(255, 255, 255, 230), pen, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree. Negating angle_ moves the 100-degree arc clockwise as
    // angle_ grows.
    painter.drawArc(box, -angle_ * 16, 100 * 16);
    painter.end();
    setIcon(QIcon(frame));
}

} // namespace velmor::style
