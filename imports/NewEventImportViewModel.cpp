#include "imports/NewEventImportViewModel.h"

#include "appstate/MacAppState.h"
#include "backend/FirestoreService.h"
#include "platform/async/GiveWay.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Whether the event is still there: its document, not deleted (a deleted one has no owner).
// When the database cannot say, the submissions will.
QCoro::Task<bool> eventStillThere(FirestoreService& service, QString eventId) {
    try {
        QCoro::Task<std::optional<firestore::DocumentSnapshot>> reading =
            service.get("events/" + eventId.toStdString());
        const std::optional<firestore::DocumentSnapshot> document = co_await reading;
        co_return !document || (document->exists && FirestoreService::parseEvent(*document).has_value());
    } catch (...) {
        co_return true;
    }
}

} // namespace

NewEventImportViewModel::NewEventImportViewModel(MacAppState& appState, QString notes, QObject* parent)
    : PlaylistImportViewModel({u"Create Event"_s, u"Creating event "_s, u"Creating event..."_s}, true,
                              parent),
      appState_(&appState), notes_(std::move(notes)) {}

void NewEventImportViewModel::setEventName(const QString& name) {
    if (eventName_ == name)
        return;
    const bool wasReady = isReadyToImport();
    eventName_ = name;
    Q_EMIT eventNameChanged();
    if (isReadyToImport() != wasReady)
        Q_EMIT readinessChanged();
}

void NewEventImportViewModel::setSelectedEventType(std::optional<QString> type) {
    if (selectedEventType_ == type)
        return;
    selectedEventType_ = std::move(type);
    Q_EMIT selectedEventTypeChanged();
}

void NewEventImportViewModel::setCleanOnly(bool cleanOnly) {
    if (cleanOnly_ == cleanOnly)
        return;
    cleanOnly_ = cleanOnly;
    Q_EMIT cleanOnlyChanged();
}

void NewEventImportViewModel::playlistLoaded(const LoadedPlaylist& playlist) {
    // Only an empty name: one the DJ typed, or one an earlier load filled in, stays.
    if (eventName_.isEmpty())
        setEventName(playlist.playlistName);
}

QCoro::Task<void> NewEventImportViewModel::importTracks(RunStart start) {
    std::optional<Event> into;
    if (start.retriesLostTracks && created_ && created_->playlist == start.playlist)
        into = created_->event;
    return createAndFill(QPointer<NewEventImportViewModel>(this), appState_, std::move(start),
                         NewEvent{eventName_, cleanOnly_, selectedEventType_}, std::move(into), notes_);
}

QString NewEventImportViewModel::createdButStopped(const Event& event, const PlaylistImportResult& result) {
    const QString created = u"The event '"_s + event.name + u"' was created"_s;
    if (result.cancelled) {
        return cancelledMessage + u". "_s + created + u" with "_s + QString::number(result.succeeded) +
               u" of "_s + QString::number(result.total) + u" songs; it stays in your events."_s;
    }
    if (const std::optional<QString> lost = result.lostTracksText())
        return created + u": "_s + *lost + u" It stays in your events."_s;
    return created + u", but "_s + result.failedTracksText() + u"; it stays in your events."_s;
}

QCoro::Task<void> NewEventImportViewModel::createAndFill(QPointer<NewEventImportViewModel> self,
                                                         QPointer<MacAppState> appState, RunStart start,
                                                         NewEvent form, std::optional<Event> into,
                                                         QString notes) {
    if (!appState)
        co_return;
    std::optional<Event> event;
    if (into) {
        // Deleted meanwhile (from another machine, say): its tracks must not go into nothing.
        QCoro::Task<bool> looking = eventStillThere(appState->firestoreService(), into->id);
        const bool there = co_await looking;
        if (!self)
            co_return;
        if (!there) {
            self->startAfresh(start);
            self->runStopped(start.id, u"The event '"_s + into->name +
                                           u"' no longer exists, so nothing was added. Create Event makes a "
                                           u"new event from the whole playlist."_s);
            co_return;
        }
        event = into;
        logLine(u"✅ Adding tracks to event: "_s + event->name + u" (ID: "_s + event->id + u")"_s);
    } else {
        std::exception_ptr failure;
        try {
            // Named: the arguments convert to temporaries, which g++ 12 would destroy twice
            // across the suspension.
            QCoro::Task<Event> creating =
                appState->firestoreService().createEvent(form.name, form.cleanOnly, form.eventType);
            event = co_await creating;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!event) {
            // Nothing was created and nothing submitted; the DJ can try again.
            if (self)
                self->runStopped(start.id, u"Failed to import playlist: "_s + localizedDescription(failure));
            co_return;
        }
        logLine(u"✅ Created event: "_s + event->name + u" with ID: "_s + event->id);
        // The event that a run after this one adds the tracks it loses to.
        if (self)
            self->created_ = CreatedEvent{*event, start.playlist};
    }

    const PlaylistImportLoop::ServiceAccess service = [appState]() -> FirestoreService& {
        return appState->firestoreService();
    };
    PlaylistImportJob job{*event, start.tracks, std::move(notes), true};
    QCoro::Task<PlaylistImportResult> filling =
        PlaylistImportLoop::run(std::move(job), service, start.token, progressOf(self.data(), start));
    const PlaylistImportResult ran = co_await filling;
    if (!self)
        co_return;
    // For a run over lost tracks, the account of the whole playlist.
    const PlaylistImportResult result = self->loopEnded(start, ran);
    // Tracks lost on the way are no success either: the sheet stays open and says which.
    if (result.cancelled || result.everyTrackFailed() || result.lostTracksText()) {
        self->runStopped(start.id, createdButStopped(*event, result));
        co_return;
    }

    // One pass of the main loop before the selection; the sheet may close or the run be
    // cancelled meanwhile.
    co_await giveWay();
    if (!self || !appState || !self->isShownRun(start.id))
        co_return;
    if (start.token.isCancelled()) {
        self->runStopped(start.id,
                         createdButStopped(*event, PlaylistImportResult{true, result.succeeded, result.failed,
                                                                        result.total}));
        co_return;
    }
    appState->selectEvent(*event);
    self->runCompleted(start.id);
}

} // namespace velmor
