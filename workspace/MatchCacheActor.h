#pragma once

#include "backend/RequestItem.h"
#include "library/MusicLibraryFile.h"
#include "library/SongMatch.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

// The per-event match cache: for each event the set of request ids last matched and the
// resulting matches (candidates, chosen file, skip flag), in memory and mirrored in one
// pretty-printed JSON file per event, "<event id>.json", in the folder "MatchCache" of the
// application folder. Memory is authoritative during a run; the files serve the next
// start and are read once, at the first lookup.
//
// A serialising store: its operations run one at a time on its own worker thread and the
// callers await them from the main thread. File writes and the clearing's deletions run
// on a second serial worker, in the order they were asked for, so a lookup never waits
// for the disk and the folder always ends up as the last stores and clearings left it.
class MatchCacheActor {
public:
    struct Entry {
        QSet<QString> requestIds;
        QList<SongMatch> matches; // in stored order
        // The clean-only setting the matches were made with; absent for entries written
        // before it was remembered.
        std::optional<bool> cleanOnly;
    };

    // A store on the given cache folder (created with its parents on first use).
    explicit MatchCacheActor(QString cacheDirectory);
    ~MatchCacheActor(); // waits for pending operations and writes
    MatchCacheActor(const MatchCacheActor&) = delete;
    MatchCacheActor& operator=(const MatchCacheActor&) = delete;

    // The process-wide store (on <application folder>/MatchCache): the one the
    // application's composition root built.
    static MatchCacheActor& shared();

    // The event's entry; the first call of a run reads every file of the folder first.
    QCoro::Task<std::optional<Entry>> cachedEntry(QString eventId);
    // Replaces the event's entry in memory and queues the write of its file; the next
    // lookup sees the new entry whether or not the write has finished.
    QCoro::Task<void> storeMatches(QString eventId, QSet<QString> requestIds, QList<SongMatch> matches,
                                   std::optional<bool> cleanOnly = std::nullopt);
    // Writes the DJ's choice for one match into the event's entry (and its file) at once,
    // so a later list from the stream does not undo it. Nothing without such a match.
    QCoro::Task<void> updateMatchChoice(QString eventId, QString matchId,
                                        std::optional<MusicLibraryFile> selectedFile, bool isSkipped);
    // Empties the memory and deletes every "*.json" file of the folder, after the writes
    // already queued; then logs "🧹 Cleared all match caches".
    QCoro::Task<void> clearAll();

    // Whether the folder was read into memory this run.
    QCoro::Task<bool> isLoaded();
    // Resolves when every write and deletion queued so far is done (tests, shut-down).
    QCoro::Task<void> waitForPendingWrites();

    // The cache folder, worked out (and created) once.
    QString cacheDirectory() const;

    // File access and conversions; they touch no state of the store, any thread.
    void writeCacheFile(const QString& eventId, const QSet<QString>& requestIds,
                        const QList<SongMatch>& matches, std::optional<bool> cleanOnly) const;
    std::optional<Entry> readCacheFile(const QString& eventId) const;

    static QJsonObject requestToDictionary(const RequestItem& request);
    static QJsonObject fileToDictionary(const MusicLibraryFile& file);
    static QJsonObject songMatchToDictionary(const SongMatch& match);
    static std::optional<RequestItem> requestFromDictionary(const QJsonObject& object);
    static std::optional<MusicLibraryFile> fileFromDictionary(const QJsonObject& object);
    static std::optional<SongMatch> songMatchFromDictionary(const QJsonObject& object);

    // The date form of the files: RFC 3339 in UTC, whole seconds, "Z"; nothing else parses.
    static QString dateToText(const QDateTime& date);
    static std::optional<QDateTime> dateFromText(const QString& text);

private:
    void loadFromDisk();                                         // on the store
    void queueWrite(const QString& eventId, const Entry& entry); // on the store
    QStringList listJsonFiles(bool* listed) const;

    QString configuredDirectory_;
    mutable std::once_flag directoryOnce_;
    mutable QString directory_;

    // Touched only by jobs on storePool_.
    QHash<QString, Entry> cache_;
    bool isLoaded_ = false;

    // Declared last: destroyed first, so pending jobs finish while the state exists.
    QThreadPool writerPool_;
    QThreadPool storePool_;
};

} // namespace velmor
