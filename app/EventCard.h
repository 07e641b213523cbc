#pragma once

#include "backend/Event.h"
#include "platform/style/Card.h"

namespace velmor {

// One cell of the events grid: symbol, name, join code and creation date of an event.
// A single click emits `clicked`.
class EventCard : public style::Card {
    Q_OBJECT
public:
    explicit EventCard(Event event, QWidget* parent = nullptr);

    const Event& event() const { return event_; }
    // The shield symbol of a clean-only event; null otherwise.
    QWidget* cleanOnlyBadge() const { return badge_; }

Q_SIGNALS:
    void clicked(const velmor::Event& event);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Event event_;
    QWidget* badge_ = nullptr;
};

// The creation date as the card shows it: the localized date, no time.
QString eventCardDate(const QDateTime& createdAt);

} // namespace velmor
