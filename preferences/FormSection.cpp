/*
 * Builds a form section as a column of an optional header, a card panel and an optional footer.
 * Rows go into a vertical layout inside the card, and that card is the parent for row widgets.
 * Each add method passes through addSeparatorIfNeeded, so a divider precedes every row but the
 * first.
 */
#include "preferences/FormSection.h"

#include "platform/style/Card.h"
#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmor {

FormSection::FormSection(QWidget* parent, const QString& header, const QString& footer) : QWidget(parent) {
    using namespace style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = plainLabel(header, TextStyle::Headline, color::secondary(), this);
        title->setContentsMargins(10, 0, 0, 0);
        column->addWidget(title);
    }
    auto* panel = new Card(this);
    panel->setCornerRadius(8);
    panel->setFill(color::withOpacity(color::controlBackground(), 0.9));
    panel->setStroke(color::formStroke(), 1);
    rows_ = new QVBoxLayout(panel);
    rows_->setContentsMargins(14, 10, 14, 10);
    rows_->setSpacing(10);
    column->addWidget(panel);
    if (!footer.isEmpty()) {
        footer_ = plainLabel(footer, TextStyle::Caption, color::secondary(), this);
        footer_->setWordWrap(true);
        footer_->setContentsMargins(10, 0, 10, 0);
        column->addWidget(footer_);
    }
}

void FormSection::addSeparatorIfNeeded() {
    // The layout starts empty, so the first row gets no line; with rows A and B, the layout holds
    // A, a divider, then B.
    if (rows_->count() > 0)
        rows_->addWidget(style::divider(Qt::Horizontal, rows_->parentWidget()));
}

void FormSection::addRow(QWidget* row) {
    addSeparatorIfNeeded();
    rows_->addWidget(row);
}

void FormSection::addRow(QLayout* row) {
    addSeparatorIfNeeded();
    rows_->addLayout(row);
}

void FormSection::addLabeledRow(const QString& label, QWidget* value) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(
        style::plainLabel(label, style::TextStyle::Title3, style::color::primary(), rows_->parentWidget()));
    row->addStretch(1);
    // The value is reparented onto the card, where the row's label also lives, before the layout
    // takes it.
    value->setParent(rows_->parentWidget());
    row->addWidget(value, 0, Qt::AlignVCenter);
    addRow(row);
}

// Static, so it takes any parent; the text can be selected with the mouse but not edited.
QLabel* FormSection::valueLabel(const QString& text, QWidget* parent) {
    auto* label = style::plainLabel(text, style::TextStyle::Title3, style::color::secondary(), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace velmor
