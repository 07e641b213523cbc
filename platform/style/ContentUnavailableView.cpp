/*
 * Builds a vertically centred column of a large symbol, a bold title and a wrapped description,
 * with stretches above and below. The symbol string is kept for symbol(). The title and
 * description are read back from their labels, so they report whatever the labels hold.
 */
#include "platform/style/ContentUnavailableView.h"

#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QVBoxLayout>

namespace velmor::style {

ContentUnavailableView::ContentUnavailableView(const QString& symbol, const QString& title,
                                               const QString& description, QWidget* parent)
    : QWidget(parent), symbol_(symbol) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->setContentsMargins(24, 24, 24, 24);
    // Equal stretches above and below keep the content in the vertical middle however tall the
    // view is.
    column->addStretch(1);
    auto* icon = new SymbolLabel(symbol, color::secondary(), 48, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    title_ = plainLabel(title, TextStyle::Title2, color::primary(), this, QFont::Bold);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    description_ = plainLabel(description, TextStyle::Body, color::secondary(), this);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    // A fixed width makes the description wrap at 420 pixels instead of spreading across a wide
    // view.
    description_->setFixedWidth(420);
    column->addWidget(description_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString ContentUnavailableView::title() const {
    return title_->text();
}
QString ContentUnavailableView::description() const {
    return description_->text();
}

} // namespace velmor::style
