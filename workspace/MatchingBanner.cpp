/*
 * Shows matching progress as a spinner and one line of text inside a self-painted rounded panel;
 * setProgress rewrites the text and resizes the widget to fit it, and text() reads the label back.
 */
#include "workspace/MatchingBanner.h"

#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/Text.h"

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
    row->addWidget(style::smallSpinner(this), 0, Qt::AlignVCenter);
    text_ = style::plainLabel(QString(), style::TextStyle::Subheadline, style::color::secondary(), this);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    style::addSoftShadow(this, 4);
}

void MatchingBanner::setProgress(int current, int total) {
    // For current 3 and total 12 the label reads "Matching 3 of 12 songs...", and adjustSize then
    // fits the banner to the new text width.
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
    // Rounded by 8 on the widget's whole rect; the same path is filled and then stroked 1 pixel
    // wide, so the edge follows the fill exactly.
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, style::color::materialFill());
    painter.setPen(QPen(style::color::materialStroke(), 1));
    painter.drawPath(shape);
}

} // namespace velmor
