/*
 * Builds an event's card as a column: a top row with the list symbol and, for a clean-only event,
 * a green shield pushed to the right, then the name, the join code in a monospaced caption and the
 * localized creation date. Hover switches the card's highlight on and off, and a left-button
 * release inside the card emits clicked with the card's own copy of the event.
 */
#include "app/EventCard.h"

#include "app/EventCardName.h"
#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

QString eventCardDate(const QDateTime& createdAt) {
    // The time is moved to local time before its date is taken, so the day shown is the local day;
    // the time of day is dropped.
    return QLocale().toString(createdAt.toLocalTime().date(), QLocale::LongFormat);
}

EventCard::EventCard(Event event, QWidget* parent) : style::Card(parent), event_(std::move(event)) {
    using namespace style;
    setCornerRadius(12);
    setFill(color::controlBackground());
    setStroke(color::withOpacity(color::secondary(), 0.2), 1);
    setHighlight(color::cardHighlight());
    setCursor(Qt::PointingHandCursor);
    // Expanding across but fixed down: the grid sets the width, the content the height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(new SymbolLabel(u"music.note.list"_s, color::blue(), 22, this));
    top->addStretch(1);
    // For any other event badge_ stays null, which is what cleanOnlyBadge reports.
    if (event_.cleanOnly) {
        auto* shield = new SymbolLabel(u"checkmark.shield.fill"_s, color::green(), 16, this);
        shield->setToolTip(u"Clean Only"_s);
        badge_ = shield;
        top->addWidget(shield);
    }
    column->addLayout(top);

    column->addWidget(new EventCardName(event_.name, this));
    column->addWidget(plainLabel(u"Code: "_s + event_.id, monospaced(textFont(TextStyle::Caption)),
                                 color::secondary(), this));
    column->addWidget(
        plainLabel(eventCardDate(event_.createdAt), TextStyle::Caption2, color::secondary(), this));
}

void EventCard::mouseReleaseEvent(QMouseEvent* e) {
    // Only a release still inside the card counts, so pressing and then dragging out cancels the
    // click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        Q_EMIT clicked(event_);
    }
    // The base handler still runs after the signal.
    style::Card::mouseReleaseEvent(e);
}

void EventCard::enterEvent(QEnterEvent* e) {
    setHighlighted(true);
    style::Card::enterEvent(e);
}

void EventCard::leaveEvent(QEvent* e) {
    setHighlighted(false);
    style::Card::leaveEvent(e);
}

} // namespace velmor
