/*
 * A full-width strip that lays out a symbol, a message label that takes the spare width, and any
 * actions appended after it on the right. Behind them it paints the accent colour at 15% opacity.
 * setMessage, message and addAction work through the label and layout kept at construction.
 */
#include "platform/style/Banner.h"

#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace velmor::style {

Banner::Banner(const QString& symbol, const QColor& accent, const QString& message, QWidget* parent)
    : QWidget(parent), accent_(accent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 8, 16, 8);
    row_->setSpacing(10);
    row_->addWidget(new SymbolLabel(symbol, accent, 16, this));
    message_ = plainLabel(message, TextStyle::Body, color::primary(), this);
    // Stretch factor 1 gives the message all the spare width, so actions added later sit at the
    // right edge.
    row_->addWidget(message_, 1);
}

void Banner::setMessage(const QString& message) {
    message_->setText(message);
}
QString Banner::message() const {
    return message_->text();
}
void Banner::addAction(QWidget* action) {
    row_->addWidget(action);
}

void Banner::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), color::withOpacity(accent_, 0.15));
}

} // namespace velmor::style
