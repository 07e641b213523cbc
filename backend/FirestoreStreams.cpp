/*
 * Opens the service's live streams over database snapshot listeners. The DJ's events and an
 * event's requests go through KeptListen, which yields LiveList values and listens again after a
 * refusal. The global chart uses a plain listener: an error yields an empty chart and is not
 * retried. Each parse callback turns one snapshot into records, either filtered by the parsers or
 * sorted into display order.
 */
#include "backend/ClientCall.h"
#include "backend/FirestoreService.h"
#include "backend/KeptListen.h"
#include "backend/RecordOrder.h"
#include "platform/log/Log.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Registers the listener while the stream is built; the stream's termination handler
// owns the registration and removes it. The listener holds only the yielding side.
template <typename T, typename Handler>
AsyncStream<std::vector<T>> listenTo(firestore::Client& db, firestore::Query query, Handler handler) {
    // The builder's by-reference captures must be used before listenTo returns. The query is moved
    // into the client, and the handler is copied into the callback.
    return AsyncStream<std::vector<T>>([&](typename AsyncStream<std::vector<T>>::Continuation continuation) {
        auto registration = std::make_shared<firestore::ListenerRegistration>(db.addSnapshotListener(
            std::move(query), [continuation, handler](firestore::Result<firestore::QuerySnapshot> result) {
                // Snapshots that arrive after the consumer stopped, but before the removal takes
                // effect, are dropped here.
                if (continuation.isTerminated())
                    return;
                handler(continuation, result);
            }));
        // The registration is held through a shared pointer so the copyable termination handler
        // can own it.
        continuation.setOnTermination([registration] { registration->remove(); });
    });
}

// A stream that yields its one value and ends, with no listener.
template <typename V> AsyncStream<V> finishedStream(V value) {
    // The value is captured by reference and moved out, so the builder must run before
    // finishedStream returns.
    return AsyncStream<V>([&value](typename AsyncStream<V>::Continuation continuation) {
        continuation.yield(std::move(value));
        // Finishing right after the yield leaves the consumer with exactly this one value.
        continuation.finish();
    });
}

} // namespace

firestore::ListenerRegistration FirestoreService::observeOffline(std::function<void(bool offline)> callback) {
    return db_->addConnectivityListener(std::move(callback));
}

AsyncStream<LiveList<Event>> FirestoreService::streamMyEvents() {
    // A missing session and a missing user both end the stream at once, with an empty list that is
    // not marked as failed. The page then shows no events instead of waiting.
    const std::optional<auth::User> user = session_ ? session_->currentUser() : std::nullopt;
    if (!user) {
        logLine(u"⚠️ streamMyEvents: No authenticated user"_s);
        return finishedStream<LiveList<Event>>(LiveList<Event>{std::vector<Event>{}, false});
    }
    logLine(u"🔄 streamMyEvents: Starting listener for uid: "_s + user->uid);
    // Only documents that still hold this owner match, so soft-deleted events, whose ownerUid was
    // removed, never arrive. At most 100 are returned, ordered on createdAt.
    auto query = firestore::Query("events")
                     .whereEqual("ownerUid", user->uid.toStdString())
                     .orderBy("createdAt", true)
                     .limit(100);
    // The client's Result always holds a snapshot or an error, so there is no
    // "no snapshot" case to handle.
    return KeptListen<Event>::open(
        db_, std::move(query),
        [](const firestore::QuerySnapshot& snapshot) {
            logLine(u"📥 streamMyEvents: Received "_s + QString::number(snapshot.documents.size()) +
                    u" documents"_s);
            std::vector<Event> events;
            events.reserve(snapshot.documents.size());
            for (const auto& document : snapshot.documents) {
                // parseEvent still filters, dropping any document that lacks ownerUid.
                if (auto event = parseEvent(document))
                    events.push_back(std::move(*event));
            }
            return events;
        },
        u"❌ streamMyEvents error: "_s);
}

AsyncStream<LiveList<RequestItem>> FirestoreService::streamRequests(QString eventId) {
    // The server orders on score and keeps at most 200. sortRequests then adds the createdAt
    // tie-break.
    auto query =
        firestore::Query("events/" + eventId.toStdString() + "/requests").orderBy("score", true).limit(200);
    return KeptListen<RequestItem>::open(
        db_, std::move(query),
        [eventId](const firestore::QuerySnapshot& snapshot) {
            std::vector<RequestItem> requests;
            requests.reserve(snapshot.documents.size());
            for (const auto& document : snapshot.documents)
                requests.push_back(parseRequest(eventId, QString::fromStdString(document.id), document.data));
            sortRequests(requests);
            return requests;
        },
        u"streamRequests error: "_s);
}

AsyncStream<std::vector<TopSong>> FirestoreService::streamGlobalTopSongs() {
    logLine(u"🔄 streamGlobalTopSongs: Starting listener"_s);
    auto query = firestore::Query("topSongs").orderBy("rank").limit(100);
    // On a refusal this listener yields an empty chart instead of keeping the last one.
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
            // The document parseTopSong rejects is skipped here.
            if (auto row = parseTopSong(document))
                rows.push_back(std::move(*row));
        }
        out.yield(std::move(rows));
    });
}

} // namespace velmor
