/*
 * Holds the DJ's app-wide state and publishes each change as a Qt signal: the user, the DJ's
 * events from a live database stream, the selected event and sidebar item, the shown sheets, the
 * loading and error flags and whether the database is reachable. Authentication reports start or
 * stop the events stream. Each restart first cancels the previous stream's token, so only one
 * stream publishes. Create and delete run through the database service and report failures in
 * errorMessage rather than throwing. A device ID kept in the user defaults is handed to the
 * database service.
 */
#include "appstate/MacAppState.h"

#include "backend/FirestoreService.h"
#include "backend/ServiceErrorMessages.h"
#include "platform/async/GiveWay.h"
#include "platform/auth/AuthClient.h"
#include "platform/errors/ErrorText.h"
#include "platform/instance/SharedInstance.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaults.h"

#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString deviceIdKey = u"MacAppDeviceId"_s;

QString flagText(bool value) {
    return value ? u"true"_s : u"false"_s;
}

// Stores and emits only when the value differs, so every setter is a no-op on an unchanged value
// and listeners hear each real change once; T needs equality.
template <typename T, typename Signal> void assign(MacAppState* self, T& field, T value, Signal signal) {
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(self->*signal)();
}

} // namespace

MacAppState& MacAppState::shared() {
    return SharedInstance<MacAppState>::get(u"MacAppState");
}

MacAppState::MacAppState(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    deviceId_ = loadOrCreateDeviceId();
    // The lambda reads deviceId_ each time it is called; by then deviceId_ already holds the
    // loaded or new ID.
    firestoreService_ = services_.makeFirestoreService([this] { return deviceId_; });
    // Logs only on a transition, since the check runs before assign updates the flag; repeated
    // reports of the same state stay silent.
    offlineRegistration_ = firestoreService_->observeOffline([this](bool offline) {
        if (offline != isDatabaseOffline_)
            logLine(offline ? u"⚠️ The event database cannot be reached; showing what was last received"_s
                            : u"✅ The event database is reachable again"_s);
        assign(this, isDatabaseOffline_, offline, &MacAppState::isDatabaseOfflineChanged);
    });

    // Deferring with this as the context drops a queued report if the object is destroyed first.
    authStateHandle_ =
        services_.auth->addStateDidChangeListener([this](const std::optional<auth::User>& user) {
            // Each report is handled in a turn of its own on the main thread.
            QTimer::singleShot(0, this, [this, user] { handleAuthStateChange(user); });
        });

    // A user already present at construction gets the stream at once; later changes come through
    // the listener.
    if (services_.auth->currentUser())
        startEventsListener();
}

MacAppState::~MacAppState() {
    if (authStateHandle_)
        services_.auth->removeStateDidChangeListener(*authStateHandle_);
    if (eventsListenerTask_)
        eventsListenerTask_->cancel();
    logLine(u"🧹 [MacAppState] Cleaned up auth listener and event listener task"_s);
}

void MacAppState::setSelectedEvent(std::optional<Event> event) {
    assign(this, selectedEvent_, std::move(event), &MacAppState::selectedEventChanged);
}
void MacAppState::setErrorMessage(std::optional<QString> message) {
    assign(this, errorMessage_, std::move(message), &MacAppState::errorMessageChanged);
}
void MacAppState::setShowNewEventOptions(bool show) {
    assign(this, showNewEventOptions_, show, &MacAppState::showNewEventOptionsChanged);
}
void MacAppState::setShowCreateEvent(bool show) {
    assign(this, showCreateEvent_, show, &MacAppState::showCreateEventChanged);
}
void MacAppState::setShowImportPlaylist(bool show) {
    assign(this, showImportPlaylist_, show, &MacAppState::showImportPlaylistChanged);
}
void MacAppState::setShowImportM3U8(bool show) {
    assign(this, showImportM3U8_, show, &MacAppState::showImportM3U8Changed);
}
void MacAppState::setShowImportSpotifyPlaylist(bool show) {
    assign(this, showImportSpotifyPlaylist_, show, &MacAppState::showImportSpotifyPlaylistChanged);
}
void MacAppState::setShowPreferences(bool show) {
    assign(this, showPreferences_, show, &MacAppState::showPreferencesChanged);
}
void MacAppState::setSidebarSelection(std::optional<SidebarItem> selection) {
    // selectionNotYetListed_ marks an event chosen before the stream lists it, such as one just
    // created. While it is set, a list that lacks that event does not count the event as deleted.
    selectionNotYetListed_.reset();
    if (selection && selection->kind() == SidebarItem::Kind::event) {
        const QString& id = selection->eventId();
        if (std::none_of(myEvents_.begin(), myEvents_.end(), [&id](const Event& e) { return e.id == id; }))
            selectionNotYetListed_ = id;
    }
    assign(this, sidebarSelection_, std::move(selection), &MacAppState::sidebarSelectionChanged);
}
void MacAppState::setMyEvents(QList<Event> events) {
    assign(this, myEvents_, std::move(events), &MacAppState::myEventsChanged);
}
void MacAppState::setIsLoading(bool loading) {
    assign(this, isLoading_, loading, &MacAppState::isLoadingChanged);
}
void MacAppState::setCurrentUser(std::optional<auth::User> user) {
    assign(this, currentUser_, std::move(user), &MacAppState::currentUserChanged);
}
void MacAppState::setIsSignedIn(bool signedIn) {
    assign(this, isSignedIn_, signedIn, &MacAppState::isSignedInChanged);
}
void MacAppState::setEventsLoadFailed(bool failed) {
    assign(this, eventsLoadFailed_, failed, &MacAppState::eventsLoadFailedChanged);
}

void MacAppState::selectEvent(const Event& event) {
    setSelectedEvent(event);
    setSidebarSelection(SidebarItem::event(event.id));
}

// Never throws: a failure is caught into failure and shown through errorMessage, and isLoading is
// cleared on both paths. On success the new event is opened and selected, possibly before the
// stream has listed it.
QCoro::Task<void> MacAppState::createEvent(QString name, bool cleanOnly, std::optional<QString> eventType) {
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    std::optional<Event> created;
    std::exception_ptr failure;
    try {
        created = co_await firestoreService_->createEvent(name, cleanOnly, eventType);
    } catch (...) {
        failure = std::current_exception();
    }
    if (created) {
        setSelectedEvent(*created);
        setSidebarSelection(SidebarItem::event(created->id));
        logLine(u"✅ Created event: "_s + created->name + u" (cleanOnly: "_s + flagText(cleanOnly) +
                u", eventType: "_s + eventType.value_or(u"none"_s) + u')');
    } else {
        setErrorMessage(u"Failed to create event: "_s + userFacingMessage(failure));
        logLine(u"❌ Error creating event: "_s + errorDescription(failure));
    }
    setIsLoading(false);
}

// Clears the selection and returns the sidebar to All Events only when the deleted event is the
// one open; a failure leaves both as they were.
QCoro::Task<void> MacAppState::deleteEvent(Event event) {
    setIsLoading(true);
    std::exception_ptr failure;
    try {
        co_await firestoreService_->deleteEvent(event.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (selectedEvent_ && selectedEvent_->id == event.id) {
            setSelectedEvent(std::nullopt);
            setSidebarSelection(SidebarItem::allEvents());
        }
        logLine(u"✅ Deleted event: "_s + event.name);
    } else {
        setErrorMessage(u"Failed to delete event: "_s + userFacingMessage(failure));
        logLine(u"❌ Error deleting event: "_s + errorDescription(failure));
    }
    setIsLoading(false);
}

// Ends the events stream, and with it its listener and a retry it has pending; what it
// said of a refusal goes with it.
void MacAppState::stopEventsListener() {
    if (eventsListenerTask_) {
        eventsListenerTask_->cancel();
        eventsListenerTask_.reset();
    }
    setEventsLoadFailed(false);
}

void MacAppState::startEventsListener() {
    // Stopping first cancels any running stream, so at most one listener is live.
    stopEventsListener();
    if (!services_.auth->currentUser()) {
        logLine(u"⚠️ Cannot start event listener: No authenticated user"_s);
        setErrorMessage(u"Authentication required. Please sign in again."_s);
        return;
    }
    // The stored token lets stopEventsListener and the destructor cancel the task, which is
    // started here and not awaited.
    CancellationToken token;
    eventsListenerTask_ = token;
    runEventsListener(token);
}

QCoro::Task<void> MacAppState::runEventsListener(CancellationToken token) {
    AsyncStream<LiveList<Event>> stream = firestoreService_->streamMyEvents();
    while (true) {
        auto next = stream.next(token);
        std::optional<LiveList<Event>> delivery = co_await next;
        if (!delivery)
            break;
        // Yields a turn before publishing, so a cancel made meanwhile is seen by the check below.
        co_await giveWay();
        // A cancelled task (another user, or none) must not publish the old user's list.
        if (token.isCancelled())
            break;
        // A refusal says nothing of the events: the list shown stays, the open event with it.
        if (delivery->failed) {
            // Logs only the first refusal in a run; later ones stay silent until a good delivery.
            if (!eventsLoadFailed_)
                logLine(u"⚠️ The events cannot be loaded now; keeping the last "_s +
                        QString::number(myEvents_.size()) + u" and trying again"_s);
            setEventsLoadFailed(true);
            continue;
        }
        setEventsLoadFailed(false);
        const std::vector<Event>& events = *delivery->items;
        setMyEvents(QList<Event>(events.begin(), events.end()));
        logLine(u"✅ Loaded "_s + QString::number(myEvents_.size()) + u" events"_s);
        // Example: event X is selected and listed, then a list without X arrives. present is false
        // and X is not pending, so the sidebar goes to All Events. If X was just created and not
        // yet listed, selectionNotYetListed_ is X and the selection stays. When X first appears
        // the mark is cleared, so a later removal navigates away.
        if (sidebarSelection_ && sidebarSelection_->kind() == SidebarItem::Kind::event) {
            const QString& id = sidebarSelection_->eventId();
            const bool present =
                std::any_of(myEvents_.begin(), myEvents_.end(), [&id](const Event& e) { return e.id == id; });
            if (present && selectionNotYetListed_ == id)
                selectionNotYetListed_.reset();
            if (!present && selectionNotYetListed_ != id) {
                logLine(u"⚠️ Selected event was deleted, navigating to All Events"_s);
                setSidebarSelection(SidebarItem::allEvents());
                setSelectedEvent(std::nullopt);
            }
        }
    }
}

void MacAppState::handleAuthStateChange(std::optional<auth::User> user) {
    setCurrentUser(user);
    // An anonymous user still gets the events stream but does not count as signed in. Only the
    // absence of any user stops the stream and clears the list and the open event.
    const bool signedIn = user && !user->isAnonymous;
    setIsSignedIn(signedIn);
    logLine(u"🔐 [MacAppState] Auth state changed:"_s);
    logLine(u"   UID: "_s + (user ? user->uid : u"nil"_s));
    logLine(u"   Is Anonymous: "_s + flagText(user ? user->isAnonymous : true));
    logLine(u"   Is Signed In: "_s + flagText(signedIn));
    if (user) {
        startEventsListener();
        return;
    }
    stopEventsListener();
    setMyEvents({});
    setSelectedEvent(std::nullopt);
}

QString MacAppState::loadOrCreateDeviceId() {
    if (const std::optional<QString> stored = services_.defaults->string(deviceIdKey))
        return *stored;
    // Made once per defaults store: a UUID without braces, in upper case, stored so that later
    // launches read the same ID.
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    services_.defaults->setString(deviceIdKey, created);
    return created;
}

} // namespace velmor
