/*
 * Builds the "My Events" pane: a header with New Event, a warning banner, and a stacked area that
 * switches between a placeholder, a scrolling grid of event cards and a blank page. rebuild runs
 * at construction and whenever the app state's events list or its load-failed flag changes. It
 * recreates every card and picks the page. Clicking a card selects its event in the app state. New
 * Event only raises the app state's flag for showing the new-event options.
 */
#include "app/AllEventsView.h"

#include "app/AdaptiveGrid.h"
#include "app/EventCard.h"
#include "appstate/MacAppState.h"
#include "platform/style/Banner.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/ContentUnavailableView.h"
#include "platform/style/Symbol.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

AllEventsView::AllEventsView(MacAppState& appState, QWidget* parent) : QWidget(parent), appState_(appState) {
    using namespace style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(plainLabel(u"My Events"_s, systemFont(36, QFont::Bold), color::primary(), this));
    header->addLayout(titles);
    header->addStretch(1);
    newEvent_ = new QPushButton(u"New Event"_s, this);
    newEvent_->setIcon(symbolIcon(u"plus"_s, Qt::white, 15, newEvent_->iconSize().width()));
    newEvent_->setFont(textFont(TextStyle::Title3));
    newEvent_->setAutoDefault(false);
    applyProminent(newEvent_, color::tint(), ControlSize::Large);
    connect(newEvent_, &QPushButton::clicked, this, [this] { appState_.setShowNewEventOptions(true); });
    header->addWidget(newEvent_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(divider(Qt::Horizontal, this));
    // Shown or hidden only by rebuild, which follows the app state's load-failed flag.
    failedLine_ = new Banner(u"exclamationmark.triangle"_s, color::orange(),
                             u"Your events cannot be loaded right now. Trying again…"_s, this);
    failedLine_->setObjectName(u"eventsNotLoadedLine"_s);
    column->addWidget(failedLine_);

    stack_ = new QStackedWidget(this);
    placeholder_ =
        new ContentUnavailableView(u"calendar"_s, u"No Events Yet"_s,
                                   u"Create your first event to start receiving song requests"_s, stack_);
    // The page order matters: 0 is the placeholder, 1 the scrolling grid and 2 the blank page, and
    // rebuild picks the grid by index 1.
    stack_->addWidget(placeholder_);

    auto* scroll = new QScrollArea(stack_);
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the content follows the viewport width. With the horizontal bar off, the grid
    // wraps into more rows instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    // Columns at least 250 wide, with 16-pixel gaps both across and down.
    grid_ = new AdaptiveGrid(250, 16, 16, content);
    contentLayout->addWidget(grid_);
    // The stretch keeps the grid at the top when the cards need less height than the viewport.
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    stack_->addWidget(scroll);
    // While the database refuses the events before it brought any: nothing is claimed of them.
    notLoaded_ = new QWidget(stack_);
    stack_->addWidget(notLoaded_);
    column->addWidget(stack_, 1);

    connect(&appState_, &MacAppState::myEventsChanged, this, &AllEventsView::rebuild);
    connect(&appState_, &MacAppState::eventsLoadFailedChanged, this, &AllEventsView::rebuild);
    // Built once for the state as it is at construction; the signals above cover later changes.
    rebuild();
}

bool AllEventsView::showsNotLoadedLine() const {
    // isHidden rather than isVisible, so the answer is right even before the view itself is shown.
    return !failedLine_->isHidden();
}

bool AllEventsView::showsPlaceholder() const {
    return stack_->currentWidget() == placeholder_;
}

void AllEventsView::rebuild() {
    const QList<Event>& events = appState_.myEvents();
    QList<QWidget*> cards;
    for (const Event& event : events) {
        // Cards are created without a parent; setItems reparents them to the grid and deletes the
        // previous cards.
        auto* card = new EventCard(event);
        connect(card, &EventCard::clicked, this, [this](const Event& e) { appState_.selectEvent(e); });
        cards.append(card);
    }
    grid_->setItems(std::move(cards));
    const bool failed = appState_.eventsLoadFailed();
    // The banner follows the failure flag whether or not events exist, so with cards present it
    // sits above the last events received.
    failedLine_->setVisible(failed);
    // Any events show the grid. No events and a failure show the blank page. No events and no
    // failure show the placeholder. The static_cast gives both branches of the conditional one
    // type.
    if (!events.isEmpty())
        stack_->setCurrentIndex(1);
    else
        stack_->setCurrentWidget(failed ? notLoaded_ : static_cast<QWidget*>(placeholder_));
}

} // namespace velmor
