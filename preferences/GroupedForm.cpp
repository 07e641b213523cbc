/*
 * Builds a vertically scrolling page whose content widget follows the viewport's width. Sections
 * are stacked in a column that ends in a stretch. Neither the viewport nor the content fills a
 * background, so the window's background shows through.
 */
#include "preferences/GroupedForm.h"

#include <QVBoxLayout>

namespace velmor {

GroupedForm::GroupedForm(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(18);
    column_->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

void GroupedForm::addSection(QWidget* section) {
    // Before the closing stretch, so the sections stay at the top.
    column_->insertWidget(column_->count() - 1, section);
}

} // namespace velmor
