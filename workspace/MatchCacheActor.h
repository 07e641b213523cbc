#pragma once

#include "backend/RequestItem.h"
#include "library/MusicLibraryFile.h"
#include "library/SongMatch.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/CoalescingWriter.h"
#include "platform/files/WriteFailures.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

class LiftedArtwork;
namespace matchcachefiles {
class FolderReading;
struct FileReading;
} // namespace matchcachefiles

// The per-event match cache: for each event the set of request ids last matched and the
// resulting matches (candidates, chosen file, skip flag), in memory and mirrored in one
// pretty-printed JSON file per event, "<event id>.json", in the folder "MatchCache" of the
// application folder. Memory is authoritative during a run; the files serve the next
// start and are read once, from the first lookup on: the looked-up event's own file first, so
// that the lookup waits for that file alone and not for the DJ's whole history, and the others
// after it, in the background (MatchCacheFolderReading.h). Whatever changes an event's entry
// takes in its file first if that waits to be read, and a clearing every file, so no reading
// that ends later replaces or brings back an entry.
//
// A serialising store: its operations run one at a time on its own worker thread and the
// callers await them from the main thread. File writes and the clearing's deletions run
// on a writer thread of their own (files/CoalescingWriter.h), so a lookup never waits for
// the disk and the folder always ends up as the last stores and clearings left it. An
// event's file holds large candidate lists with their artwork, so a busy event is not
// written after every store: at most one write of it runs and one waits, the waiting one
// holding the newest entry, and it is written at most once per `writeSpacing`. The DJ's own
// choices (a pick, a skip) and a closing workspace (writeSoon) send the newest entry without
// waiting out the spacing; the store's destruction writes what waits. A write that fails (a
// full disk) keeps waiting: it goes with the event's next write, its workspace's close and
// the store's destruction, and on its own every `files::failedWriteRetry` while it fails (at
// most once per spacing or retry, whichever is shorter), logged once until one succeeds;
// writeFailures() tells which events' files cannot be written. Each write is on the disk,
// content and name, when it ends, on the writer's thread: the DJ's skips live only in these
// files, so no version that a crash could still lose may take the place of one that a crash
// cannot.
//
// A file that does not read whole is moved aside (platform/files/DamagedFile.h) and what
// could be read of it, match by match, is written back in its place at once; a match that
// cannot be read is left out together with its request id, so that its request is matched
// afresh instead of vanishing. A damaged file that cannot be moved aside is never written
// over in that run.
class MatchCacheActor {
public:
    struct Entry {
        QSet<QString> requestIds;
        QList<SongMatch> matches; // in stored order
        // The clean-only setting the matches were made with; absent for entries written
        // before it was remembered.
        std::optional<bool> cleanOnly;
        // A scan has completed since the matches were made: they no longer serve, and are
        // kept only for the DJ's decisions on them, which a fresh matching takes over.
        bool libraryChanged = false;
        // The requests the DJ skipped. On a match without candidates, which matching alone
        // skips too, the only sign that the skip is the DJ's: one whose file left the library
        // stays a skip when the file comes back.
        QSet<QString> skippedByDJ;
    };

    static constexpr std::chrono::milliseconds defaultWriteSpacing{30'000};

    // Told of each event file written, on the writer's thread, with the durability it was
    // written with (tests). Set before the first operation.
    using WrittenHandler = std::function<void(const QString& eventId, files::AtomicFileWriter::Durability)>;
    // Told of each of the folder's files about to be read, with its event's id, on the thread
    // that reads it, which waits for it to return (tests hold a reading there). Set before the
    // first operation.
    using ReadingHandler = std::function<void(const QString& eventId)>;

    // A store on the given cache folder (created with its parents on first use).
    explicit MatchCacheActor(QString cacheDirectory,
                             std::chrono::milliseconds writeSpacing = defaultWriteSpacing);
    ~MatchCacheActor(); // waits for pending operations, then writes what waits
    MatchCacheActor(const MatchCacheActor&) = delete;
    MatchCacheActor& operator=(const MatchCacheActor&) = delete;

    // The process-wide store (on <application folder>/MatchCache): the one the
    // application's composition root built.
    static MatchCacheActor& shared();

    // The event's entry. The first call of a run lists the folder and reads the event's own
    // file before it answers, and the folder's other files after it, in the background,
    // logging "📂 Loaded N cached match sets from disk" once all are read; a call for an event
    // whose file is not read yet waits for that file alone.
    QCoro::Task<std::optional<Entry>> cachedEntry(QString eventId);
    // Replaces the event's entry in memory and queues the write of its file; the next
    // lookup sees the new entry whether or not the write has finished. The event's file is
    // read first if it waits to be. A skip the DJ made on
    // the entry it replaces stays the DJ's while its match stays skipped.
    QCoro::Task<void> storeMatches(QString eventId, QSet<QString> requestIds, QList<SongMatch> matches,
                                   std::optional<bool> cleanOnly = std::nullopt);
    // Writes the DJ's choice for one match into the event's entry, and its file without
    // waiting out the spacing, so a later list from the stream does not undo it. Nothing
    // without such a match (the event's file is read first if it waits to be).
    QCoro::Task<void> updateMatchChoice(QString eventId, QString matchId,
                                        std::optional<MusicLibraryFile> selectedFile, bool isSkipped);
    // The event's waiting write, if any, starts without waiting out the spacing (its
    // workspace closes).
    QCoro::Task<void> writeSoon(QString eventId);
    // A scan completed: every event's entry is marked as made against an older library, in
    // memory and in its file, so that its requests are matched afresh with the DJ's decisions
    // kept. The folder's files not read yet are read first. An event's file is rewritten holding
    // only the matches the DJ decided, or deleted when there are none, as are files that
    // hold no entry; after the write in flight, and waited for (waiting writes are dropped:
    // their entries no longer serve). A rewrite that fails removes the event's old file and
    // is tried again like any failed write. Then logs "🧹 Cleared all match caches".
    QCoro::Task<void> clearAll();

    // Whether the reading of the folder into memory began this run.
    QCoro::Task<bool> isLoaded();
    // Resolves once every file the first lookup listed is read and taken in, at once when no
    // reading is under way (tests, benchmarks).
    QCoro::Task<void> waitForLoading();
    // Resolves when every write and deletion asked for so far is done, waiting writes
    // written at once (tests, shut-down).
    QCoro::Task<void> waitForPendingWrites();

    // The cache folder, worked out (and created) once.
    QString cacheDirectory() const;
    // How long after a write of an event began the next of its guests' changes waits.
    std::chrono::milliseconds writeSpacing() const { return writer_.spacing(); }
    void setWrittenHandler(WrittenHandler handler) { written_ = std::move(handler); }
    // The events whose files cannot be written at the moment (by event id), and why.
    const files::WriteFailures& writeFailures() const { return failures_; }
    void setReadingHandler(ReadingHandler handler);

    // File access and conversions; they touch no state of the store, any thread.
    // The failure is logged unless the event's last write failed too.
    files::WriteResult writeCacheFile(const QString& eventId, const Entry& entry,
                                      files::AtomicFileWriter::Durability durability,
                                      bool lastFailed = false) const;
    // What the event's file holds. A file that did not read whole has been moved aside
    // when this returns; `damage` then tells so, and whether the move succeeded.
    enum class Damage { none, movedAside, notMoved };
    std::optional<Entry> readCacheFile(const QString& eventId, Damage* damage = nullptr) const;

    // The file's text and back (dates as internet date-time text with whole seconds).
    // Decoding keeps each match that reads and appends a line to `faults` for each part
    // that does not; nothing when no entry can be read at all.
    static QByteArray encodeCacheFile(const QString& eventId, const Entry& entry, const QDateTime& cachedAt);
    static std::optional<Entry> decodeCacheFile(const QByteArray& bytes, QStringList* faults = nullptr);
    // The same of a file whose artwork was lifted out of its text before parsing.
    static std::optional<Entry> decodeCacheFile(const LiftedArtwork& file, QStringList* faults = nullptr);

    static QJsonObject requestToDictionary(const RequestItem& request);
    static QJsonObject fileToDictionary(const MusicLibraryFile& file);
    static QJsonObject songMatchToDictionary(const SongMatch& match);
    // Nothing when the object fails to decode; each fault, also one that only costs an
    // optional member or a candidate, is appended to `faults` (prefixed by `where`).
    static std::optional<RequestItem> requestFromDictionary(const QJsonObject& object,
                                                            QStringList* faults = nullptr,
                                                            const QString& where = {});
    // `lifted`: the file the object was read from, when its artwork was lifted out.
    static std::optional<MusicLibraryFile> fileFromDictionary(const QJsonObject& object,
                                                              QStringList* faults = nullptr,
                                                              const QString& where = {},
                                                              const LiftedArtwork* lifted = nullptr);
    static std::optional<SongMatch> songMatchFromDictionary(const QJsonObject& object,
                                                            QStringList* faults = nullptr,
                                                            const QString& where = {},
                                                            const LiftedArtwork* lifted = nullptr);

private:
    // On the store.
    // Lists the folder and begins its reading, once a run: the file of `first` read here,
    // the others in the background, from the store's next job on.
    void loadFromDisk(const std::optional<QString>& first = std::nullopt);
    // The listed files nobody has begun begin to be read in the background (once).
    void readInBackground();
    // The reading of one listed file taken into memory: its damage moved aside, its entry
    // stored and what was kept of a damaged file written back.
    void takeIn(const QString& eventId, const QString& path, matchcachefiles::FileReading& reading);
    // The event's file, if it waits to be read, read (or its reading waited for) and taken in.
    void takeInEventsFile(const QString& eventId);
    // The readings done, taken in in listing order; with `readTheRest` every listed file not
    // taken in yet, read first.
    void takeInRead(bool readTheRest = false);
    // The closing line, once every listed file is taken in.
    void logLoadedWhenFinished();
    // What a write that fails does to the event's file besides waiting to be tried again:
    // leave it, or remove it (a file whose matches must not stand for the event meanwhile).
    enum class OnFailure { keepFile, removeFile };
    void queueWrite(const QString& eventId, const Entry& entry, OnFailure onFailure = OnFailure::keepFile);
    QStringList listJsonFiles(bool* listed) const;
    QString filePathOf(const QString& eventId) const;

    QString configuredDirectory_;
    WrittenHandler written_;
    mutable std::once_flag directoryOnce_;
    mutable QString directory_;

    // Touched only by jobs on storePool_.
    QHash<QString, Entry> cache_;
    bool isLoaded_ = false;
    bool loading_ = false;      // the listed files are not all taken in yet
    QSet<QString> keptDamaged_; // events whose damaged file could not be moved aside

    files::WriteFailures failures_;
    // Thread-safe; its background threads are ended first of all, in the destructor.
    std::unique_ptr<matchcachefiles::FolderReading> folderReading_;

    // Declared last: destroyed first, so pending jobs finish while the state exists.
    files::CoalescingWriter writer_;
    QThreadPool storePool_;
};

} // namespace velmor
