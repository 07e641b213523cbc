#include "backend/ClientCall.h"
#include "backend/FirestoreService.h"
#include "backend/RecordOrder.h"
#include "platform/log/Log.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Registers the listener while the stream is built; the stream's termination handler
// owns the registration and removes it. The listener holds only the yielding side.
template <typename T, typename Handler>
AsyncStream<std::vector<T>> listenTo(firestore::Client& db, firestore::Query query, Handler handler) {
    return AsyncStream<std::vector<T>>([&](typename AsyncStream<std::vector<T>>::Continuation continuation) {
        auto registration = std::make_shared<firestore::ListenerRegistration>(db.addSnapshotListener(
            std::move(query), [continuation, handler](firestore::Result<firestore::QuerySnapshot> result) {
                if (continuation.isTerminated())
                    return;
                handler(continuation, result);
            }));
        continuation.setOnTermination([registration] { registration->remove(); });
    });
}

template <typename T> AsyncStream<std::vector<T>> finishedEmptyStream() {
    return AsyncStream<std::vector<T>>([](typename AsyncStream<std::vector<T>>::Continuation continuation) {
        continuation.yield({});
        continuation.finish();
    });
}

} // namespace

firestore::ListenerRegistration FirestoreService::observeOffline(std::function<void(bool offline)> callback) {
    return db_->addConnectivityListener(std::move(callback));
}

AsyncStream<std::vector<Event>> FirestoreService::streamMyEvents() {
    const std::optional<auth::User> user = session_ ? session_->currentUser() : std::nullopt;
    if (!user) {
        logLine(u"⚠️ streamMyEvents: No authenticated user"_s);
        return finishedEmptyStream<Event>();
    }
    logLine(u"🔄 streamMyEvents: Starting listener for uid: "_s + user->uid);
    auto query = firestore::Query("events")
                     .whereEqual("ownerUid", user->uid.toStdString())
                     .orderBy("createdAt", true)
                     .limit(100);
    // The client's Result always holds a snapshot or an error, so there is no
    // "no snapshot" case to handle.
    return listenTo<Event>(*db_, std::move(query), [](const auto& out, const auto& result) {
        if (!result) {
            logLine(u"❌ streamMyEvents error: "_s + toDomainError(result.error()).localizedDescription());
            out.yield({});
            return;
        }
        logLine(u"📥 streamMyEvents: Received "_s + QString::number(result->documents.size()) +
                u" documents"_s);
        std::vector<Event> events;
        events.reserve(result->documents.size());
        for (const auto& document : result->documents) {
            if (auto event = parseEvent(document))
                events.push_back(std::move(*event));
        }
        out.yield(std::move(events));
    });
}

AsyncStream<std::vector<RequestItem>> FirestoreService::streamRequests(QString eventId) {
    auto query =
        firestore::Query("events/" + eventId.toStdString() + "/requests").orderBy("score", true).limit(200);
    return listenTo<RequestItem>(*db_, std::move(query), [eventId](const auto& out, const auto& result) {
        if (!result) {
            const DomainError error = toDomainError(result.error());
            // The DJ lost access to this event: end the stream rather than show it empty.
            if (error.domain() == errordomain::firestore && error.code() == 7) {
                out.finish();
                return;
            }
            logLine(u"streamRequests error: "_s + error.localizedDescription());
            out.yield({});
            return;
        }
        std::vector<RequestItem> requests;
        requests.reserve(result->documents.size());
        for (const auto& document : result->documents)
            requests.push_back(parseRequest(eventId, QString::fromStdString(document.id), document.data));
        sortRequests(requests);
        out.yield(std::move(requests));
    });
}

AsyncStream<std::vector<TopSong>> FirestoreService::streamGlobalTopSongs() {
    logLine(u"🔄 streamGlobalTopSongs: Starting listener"_s);
    auto query = firestore::Query("topSongs").orderBy("rank").limit(100);
    return listenTo<TopSong>(*db_, std::move(query), [](const auto& out, const auto& result) {
        if (!result) {
            logLine(u"❌ streamGlobalTopSongs error: "_s +
                    toDomainError(result.error()).localizedDescription());
            out.yield({});
            return;
        }
        logLine(u"📥 streamGlobalTopSongs: Received "_s + QString::number(result->documents.size()) +
                u" documents"_s);
        std::vector<TopSong> rows;
        rows.reserve(result->documents.size());
        for (const auto& document : result->documents) {
            if (auto row = parseTopSong(document))
                rows.push_back(std::move(*row));
        }
        out.yield(std::move(rows));
    });
}

} // namespace velmor
