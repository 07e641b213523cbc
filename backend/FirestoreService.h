#pragma once

#include "backend/Event.h"
#include "backend/LiveList.h"
#include "backend/RequestItem.h"
#include "backend/TopSong.h"
#include "backend/catalogue/RealtimeService.h"
#include "platform/async/AsyncStream.h"
#include "platform/auth/UserSession.h"
#include "platform/firestore/Client.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace velmor {

namespace functions {
class Client;
}

// The one gateway between the program and the document database (and the callable
// function). Lives on the main thread: every operation starts and resumes there. It
// keeps no state besides its handles: each live stream owns its own listener.
//
// Async operations throw velmor::DomainError: the database client's errors in the
// firestore domain, unchanged; event creation's own errors in the "FirestoreService"
// domain; the callable's failures as CloudError.
class FirestoreService final : public RealtimeService {
public:
    // The installation's device id, read when a submitted request is read back.
    using DeviceIdProvider = std::function<QString()>;
    // Raw 64-bit values for the join codes; the system's secure source unless a test
    // hands in its own.
    using RandomSource = std::function<std::uint64_t()>;

    FirestoreService(std::shared_ptr<firestore::Client> db, std::shared_ptr<auth::UserSession> session,
                     DeviceIdProvider deviceId, std::shared_ptr<functions::Client> functions = {},
                     RandomSource random = {});
    ~FirestoreService() override;
    FirestoreService(const FirestoreService&) = delete;
    FirestoreService& operator=(const FirestoreService&) = delete;

    const std::shared_ptr<firestore::Client>& db() const { return db_; }
    // Who the calls are made for; its ID token is the callable's bearer.
    const std::shared_ptr<auth::UserSession>& session() const { return session_; }

    // One-shot wrappers of the client's callbacks. Document paths are relative to the
    // database root ("events/ABC123").
    QCoro::Task<firestore::QuerySnapshot> get(firestore::Query query);
    // Nothing when the client delivers no snapshot.
    QCoro::Task<std::optional<firestore::DocumentSnapshot>> get(std::string documentPath);
    // With merge only the named fields change; without, the document is replaced.
    QCoro::Task<> setData(std::string documentPath, firestore::MapValue data, bool merge);
    QCoro::Task<> deleteDocument(std::string documentPath);

    // Event and request writes.
    QCoro::Task<Event> createEvent(QString name, bool cleanOnly, std::optional<QString> eventType);
    QCoro::Task<> updateCleanOnly(QString eventId, bool cleanOnly);
    QCoro::Task<> updateEventType(QString eventId, std::optional<QString> eventType);
    // Soft deletion: removes "ownerUid" from the existing document and records the signed-in
    // user as its former owner, whom the account deletion lets remove it; not-found otherwise.
    QCoro::Task<> deleteEvent(QString eventId);
    // That soft deletion's write, by the given former owner (none: only the owner goes).
    static firestore::Write softDeletion(const QString& eventId, const std::optional<QString>& formerOwner);
    // The field of a soft-deleted event that names its former owner (no "ownerUid" query
    // and no guest's page reads it).
    static constexpr const char* formerOwnerField = "formerOwnerUid";
    QCoro::Task<> deleteRequest(QString eventId, QString requestId);
    // A code of the given length over the join-code alphabet.
    QString generateEventCode(int length) const;

    // Request submission through the callable "submitRequest", then a read-back.
    QCoro::Task<RequestItem> submitRequest(QString eventId, QString title, QString artist,
                                           std::optional<QString> notes, std::optional<QString> artworkURL,
                                           bool isPlaylistImport);

    // Tolerant parsers: a field of the wrong kind takes its default. Never throw, never log.
    static std::optional<Event> parseEvent(const firestore::DocumentSnapshot& document);
    static RequestItem parseRequest(const QString& eventId, const QString& documentId,
                                    const firestore::MapValue& data);
    static std::optional<TopSong> parseTopSong(const firestore::DocumentSnapshot& document);

    // Whether the database is out of reach: true while the live streams' connection is lost
    // and its reconnect pending (they then keep what they last yielded, and yield nothing
    // about it), false once the database answers again. The callback hears the current
    // state first, then every change, on the main thread, until the registration goes.
    [[nodiscard]] firestore::ListenerRegistration observeOffline(std::function<void(bool offline)> callback);

    // Live streams: the listener is registered now and removed when the stream ends. The
    // DJ's events and an event's requests are kept up through the database's refusals (see
    // LiveList): a refusal is told, with the last list, and the listen is tried again.
    AsyncStream<LiveList<Event>> streamMyEvents();
    AsyncStream<LiveList<RequestItem>> streamRequests(QString eventId);
    AsyncStream<std::vector<TopSong>> streamGlobalTopSongs();

    // Charts aggregated from the requests of the events a query lists.
    AsyncStream<std::vector<TopSong>> streamMyTopSongs();
    AsyncStream<std::vector<TopSong>> streamGlobalTopSongsByEventType(QString eventType);
    AsyncStream<std::vector<TopSong>> streamMyTopSongsByEventType(QString eventType);

    using TopSongsContinuation = AsyncStream<std::vector<TopSong>>::Continuation;
    // One aggregation over the events' requests, up to 16 events read at a time and
    // collected in the events' order. Yields exactly one array unless isCurrent() turns
    // false first (a newer events result superseded it, or the stream ended), in which case
    // it starts no further read and yields nothing.
    static QCoro::Task<> aggregateTopSongs(std::vector<QString> eventIds,
                                           std::shared_ptr<firestore::Client> db,
                                           TopSongsContinuation continuation,
                                           std::function<bool()> isCurrent);

private:
    AsyncStream<std::vector<TopSong>> streamAggregatedTopSongs(firestore::Query eventsQuery,
                                                               QString errorPrefix);

    std::shared_ptr<firestore::Client> db_;
    std::shared_ptr<auth::UserSession> session_;
    DeviceIdProvider deviceId_;
    std::shared_ptr<functions::Client> functions_;
    RandomSource random_;
};

} // namespace velmor
