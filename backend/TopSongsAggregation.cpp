#include "backend/ClientCall.h"
#include "backend/DocumentFields.h"
#include "backend/FirestoreCalls.h"
#include "backend/FirestoreService.h"
#include "backend/RecordOrder.h"
#include "backend/SaturatingMath.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// What a chart keeps of one request document. The score is taken as stored, never
// derived from the counts.
struct CollectedRequest {
    QString title;
    QString artist;
    qint64 score = 0;
    std::optional<QString> artworkURL;
};

CollectedRequest collect(const firestore::MapValue& data) {
    return CollectedRequest{textField(data, "title").value_or(QString()),
                            textField(data, "artist").value_or(QString()),
                            integerField(data, "score").value_or(0), textField(data, "artworkURL")};
}

// The row's identity, compared under canonical equivalence: a precomposed accent and a
// combining one give the same key.
QString groupKey(const CollectedRequest& request) {
    const QString key = request.title.toLower() + u'|' + request.artist.toLower();
    return key.normalized(QString::NormalizationForm_C);
}

struct QStringHasher {
    size_t operator()(const QString& text) const noexcept { return qHash(text); }
};

std::vector<TopSong> chartOf(const std::vector<CollectedRequest>& collected) {
    std::unordered_map<QString, TopSong, QStringHasher> table;
    table.reserve(collected.size());
    for (const CollectedRequest& request : collected) {
        auto [it, inserted] = table.try_emplace(groupKey(request));
        TopSong& row = it->second;
        if (inserted) {
            row = TopSong{request.title, request.artist, request.score, 1, request.artworkURL};
            continue;
        }
        row.totalVotes = saturatingAdd(row.totalVotes, request.score);
        row.requestCount = saturatingAdd(row.requestCount, 1);
        if (!row.artworkURL)
            row.artworkURL = request.artworkURL;
    }
    std::vector<TopSong> rows;
    rows.reserve(table.size());
    for (auto& entry : table)
        rows.push_back(std::move(entry.second));
    sortChart(rows);
    if (rows.size() > 100)
        rows.resize(100);
    return rows;
}

// Requests reads of one aggregation in flight at a time: enough to hide the round trips,
// few enough not to flood the connection when a chart lists a thousand events.
constexpr std::size_t concurrentReads = 16;

// The reads of one aggregation, shared by its readers: each takes the next event not yet
// started and stores its result at the event's place.
struct EventReads {
    std::vector<QString> eventIds;
    std::vector<std::optional<firestore::Result<firestore::QuerySnapshot>>> results;
    std::size_t next = 0;
    std::shared_ptr<firestore::Client> db;
    std::function<bool()> isCurrent;
};

QCoro::Task<> readEvents(std::shared_ptr<EventReads> reads) {
    // A newer events result or the end of the stream makes the chart moot: no new reads.
    while (reads->next < reads->eventIds.size() && reads->isCurrent()) {
        const std::size_t index = reads->next++;
        auto query = firestore::Query("events/" + reads->eventIds[index].toStdString() + "/requests")
                         .orderBy("score", true)
                         .limit(200);
        auto result = co_await runQueryOnce(reads->db, std::move(query));
        reads->results[index].emplace(std::move(result));
    }
}

} // namespace

QCoro::Task<> FirestoreService::aggregateTopSongs(std::vector<QString> eventIds,
                                                  std::shared_ptr<firestore::Client> db,
                                                  TopSongsContinuation continuation,
                                                  std::function<bool()> isCurrent) {
    auto reads = std::make_shared<EventReads>();
    reads->eventIds = std::move(eventIds);
    reads->results.resize(reads->eventIds.size());
    reads->db = std::move(db);
    reads->isCurrent = std::move(isCurrent);
    std::vector<QCoro::Task<>> readers;
    const std::size_t readerCount = std::min(concurrentReads, reads->eventIds.size());
    readers.reserve(readerCount);
    for (std::size_t i = 0; i < readerCount; ++i)
        readers.push_back(readEvents(reads));
    for (const QCoro::Task<>& reader : readers)
        co_await reader;
    if (!reads->isCurrent())
        co_return;
    // Collected in the order of the events, whatever order the reads finished in: the
    // first request of a group decides its title, artist and artwork.
    std::vector<CollectedRequest> collected;
    for (std::size_t i = 0; i < reads->eventIds.size(); ++i) {
        if (!reads->results[i])
            continue;
        const firestore::Result<firestore::QuerySnapshot>& result = *reads->results[i];
        if (!result) {
            logLine(u"Error fetching requests for event "_s + reads->eventIds[i] + u": "_s +
                    errorDescription(toDomainError(result.error())));
            continue;
        }
        for (const auto& document : result->documents)
            collected.push_back(collect(document.data));
    }
    continuation.yield(chartOf(collected));
}

AsyncStream<std::vector<TopSong>> FirestoreService::streamAggregatedTopSongs(firestore::Query eventsQuery,
                                                                             QString errorPrefix) {
    return AsyncStream<std::vector<TopSong>>([&](TopSongsContinuation continuation) {
        // Each events result bumps the generation; an aggregation yields only while its
        // own generation is the newest, so an older chart never replaces a newer one.
        auto generation = std::make_shared<std::uint64_t>(0);
        std::weak_ptr<firestore::Client> weakDb = db_;
        auto registration = std::make_shared<firestore::ListenerRegistration>(db_->addSnapshotListener(
            std::move(eventsQuery), [continuation, generation, weakDb,
                                     errorPrefix](firestore::Result<firestore::QuerySnapshot> result) {
                auto db = weakDb.lock();
                if (!db || continuation.isTerminated())
                    return;
                const std::uint64_t mine = ++*generation;
                if (!result) {
                    logLine(errorPrefix + u' ' + toDomainError(result.error()).localizedDescription());
                    continuation.yield({});
                    return;
                }
                std::vector<QString> ids;
                ids.reserve(result->documents.size());
                for (const auto& document : result->documents)
                    ids.push_back(QString::fromStdString(document.id));
                if (ids.empty()) {
                    continuation.yield({});
                    return;
                }
                auto isCurrent = [generation, mine, continuation] {
                    return *generation == mine && !continuation.isTerminated();
                };
                // Runs on by itself; its handle is not kept.
                aggregateTopSongs(std::move(ids), std::move(db), continuation, std::move(isCurrent));
            }));
        continuation.setOnTermination([registration] { registration->remove(); });
    });
}

AsyncStream<std::vector<TopSong>> FirestoreService::streamMyTopSongs() {
    const std::optional<auth::User> user = session_ ? session_->currentUser() : std::nullopt;
    if (!user) {
        return AsyncStream<std::vector<TopSong>>([](TopSongsContinuation continuation) {
            continuation.yield({});
            continuation.finish();
        });
    }
    return streamAggregatedTopSongs(
        firestore::Query("events").whereEqual("ownerUid", user->uid.toStdString()),
        u"streamMyTopSongs events error:"_s);
}

AsyncStream<std::vector<TopSong>> FirestoreService::streamGlobalTopSongsByEventType(QString eventType) {
    return streamAggregatedTopSongs(
        firestore::Query("events").whereEqual("eventType", eventType.toStdString()).limit(1000),
        u"streamGlobalTopSongsByEventType events error:"_s);
}

AsyncStream<std::vector<TopSong>> FirestoreService::streamMyTopSongsByEventType(QString eventType) {
    const std::optional<auth::User> user = session_ ? session_->currentUser() : std::nullopt;
    if (!user) {
        return AsyncStream<std::vector<TopSong>>([](TopSongsContinuation continuation) {
            continuation.yield({});
            continuation.finish();
        });
    }
    return streamAggregatedTopSongs(firestore::Query("events")
                                        .whereEqual("ownerUid", user->uid.toStdString())
                                        .whereEqual("eventType", eventType.toStdString()),
                                    u"streamMyTopSongsByEventType events error:"_s);
}

} // namespace velmor
