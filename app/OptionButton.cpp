/*
 * Draws a card-styled row button: a symbol centered in a 50 × 50 box, a title over a wrapping
 * description, and a chevron at the end. A left-button release inside the card and Space, Return
 * or Enter while it has focus all go through click, which runs the stored action. Hover switches
 * the tint on and off.
 */
#include "app/OptionButton.h"

#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

OptionButton::OptionButton(QString icon, QString title, QString description, QColor color,
                           std::function<void()> action, QWidget* parent)
    : style::Card(parent), icon_(std::move(icon)), title_(std::move(title)),
      description_(std::move(description)), color_(std::move(color)), action_(std::move(action)) {
    using namespace style;
    setCornerRadius(12);
    setFill(Qt::transparent);
    // With a transparent fill, the 5% primary tint of the highlight is the only change in the
    // background on hover.
    setHighlight(color::withOpacity(color::primary(), 0.05));
    setStroke(color::withOpacity(color::primary(), 0.10), 1);
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets Tab and a click give the button focus, which keyPressEvent needs before it
    // sees any key.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    auto* symbolBox = new QWidget(this);
    // The fixed box keeps the titles of all rows lined up, whatever the width of each symbol.
    symbolBox->setFixedSize(50, 50);
    auto* symbolLayout = new QHBoxLayout(symbolBox);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(new SymbolLabel(icon_, color_, 32, symbolBox), 0, Qt::AlignCenter);
    row->addWidget(symbolBox);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(plainLabel(title_, TextStyle::Headline, color::primary(), this));
    auto* desc = plainLabel(description_, TextStyle::Caption, color::secondary(), this);
    desc->setAlignment(Qt::AlignLeft);
    desc->setWordWrap(true);
    texts->addWidget(desc);
    // Stretch 1 lets the text column take the spare width, which pushes the chevron to the right
    // edge.
    row->addLayout(texts, 1);
    row->addWidget(new SymbolLabel(u"chevron.right"_s, color::tertiary(), 14, this));
}

void OptionButton::click() {
    // With an empty action, the button does nothing when clicked.
    if (action_) {
        action_();
    }
}

void OptionButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        click();
        // A click is consumed here, and the base handler sees only other buttons and releases
        // outside the card.
        return;
    }
    style::Card::mouseReleaseEvent(e);
}

void OptionButton::enterEvent(QEnterEvent* e) {
    setHighlighted(true);
    style::Card::enterEvent(e);
}

void OptionButton::leaveEvent(QEvent* e) {
    setHighlighted(false);
    style::Card::leaveEvent(e);
}

void OptionButton::keyPressEvent(QKeyEvent* e) {
    // Return is the main key and Enter the keypad's.
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // Any other key keeps the card's default handling.
    style::Card::keyPressEvent(e);
}

} // namespace velmor
