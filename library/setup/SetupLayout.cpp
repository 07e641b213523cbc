/*
 * Shared builders for the setup steps: a margin-free column installed on its owner and centred
 * both ways, labels centred in place, and a prominent tinted button capped at 300 pixels wide.
 */
#include "library/setup/SetupLayout.h"

#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace setup {

QVBoxLayout* centredColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return column;
}

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* largeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(style::textFont(style::TextStyle::Headline));
    button->setMaximumWidth(300);
    // Not auto-default, so focusing it inside the dialog does not make it the button Enter
    // presses.
    button->setAutoDefault(false);
    style::applyProminent(button, style::color::tint(), style::ControlSize::Large);
    return button;
}

} // namespace setup

} // namespace velmor
