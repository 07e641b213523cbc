#include "workspace/MatchingBanner.h"

#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/Text.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace velmor {

MatchingBanner::MatchingBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(u"matchingBanner"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    // The small indeterminate indicator, scaled to 0.7.
    auto* spinner = new style::Spinner(11, this);
    style::setTextColor(spinner, style::color::secondary());
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    text_ = style::plainLabel(QString(), style::TextStyle::Subheadline, style::color::secondary(), this);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8); // a radius of 4 points
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 84));
    setGraphicsEffect(shadow);
}

void MatchingBanner::setProgress(int current, int total) {
    text_->setText(u"Matching "_s + QString::number(current) + u" of "_s + QString::number(total) +
                   u" songs..."_s);
    adjustSize();
}

QString MatchingBanner::text() const {
    return text_->text();
}

void MatchingBanner::paintEvent(QPaintEvent*) {
    // A thin translucent material: the list shows faintly through it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, QColor(58, 58, 62, 215));
    painter.setPen(QPen(QColor(255, 255, 255, 22), 1));
    painter.drawPath(shape);
}

} // namespace velmor
