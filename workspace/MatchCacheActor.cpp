#include "workspace/MatchCacheActor.h"

#include "platform/files/ApplicationFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/instance/SharedInstance.h"
#include "platform/log/Log.h"
#include "workspace/MatchCacheFileReading.h"
#include "workspace/MatchCacheFileText.h"
#include "workspace/MatchCacheFolderReading.h"
#include "workspace/SongMatchChoice.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// How many of a file's faults its moved-aside line names.
constexpr qsizetype faultsNamed = 3;

QString faultSummary(const QStringList& faults) {
    QString summary = faults.mid(0, faultsNamed).join(u"; "_s);
    if (faults.size() > faultsNamed)
        summary += u"; and "_s + QString::number(faults.size() - faultsNamed) + u" more"_s;
    return summary;
}

// A file that did not read whole is moved aside.
MatchCacheActor::Damage moveAsideIfDamaged(const QString& path, const QStringList& faults) {
    if (faults.isEmpty())
        return MatchCacheActor::Damage::none;
    return files::moveAsideDamaged(path, faultSummary(faults)).isEmpty()
               ? MatchCacheActor::Damage::notMoved
               : MatchCacheActor::Damage::movedAside;
}

// The event id of a listed entry whose extension is exactly "json", else nothing.
std::optional<QString> eventIdOfFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || QStringView(name).mid(dot + 1) != u"json")
        return std::nullopt;
    return name.left(dot);
}

} // namespace

MatchCacheActor::MatchCacheActor(QString cacheDirectory, std::chrono::milliseconds writeSpacing)
    : configuredDirectory_(std::move(cacheDirectory)),
      folderReading_(std::make_unique<matchcachefiles::FolderReading>()),
      writer_(writeSpacing, files::failedWriteRetry) {
    storePool_.setMaxThreadCount(1);
}

MatchCacheActor::~MatchCacheActor() {
    // Quitting does not wait for the history: the files nobody has begun stay unread.
    folderReading_->stop();
    storePool_.waitForDone();
    // The writer's own destruction writes what waits.
}

void MatchCacheActor::setReadingHandler(ReadingHandler handler) {
    folderReading_->setReadingHandler(std::move(handler));
}

MatchCacheActor& MatchCacheActor::shared() {
    return SharedInstance<MatchCacheActor>::get(u"MatchCacheActor");
}

QString MatchCacheActor::cacheDirectory() const {
    std::call_once(directoryOnce_, [this] {
        directory_ = configuredDirectory_;
        QDir().mkpath(directory_); // a failure shows later as failed listings and writes
    });
    return directory_;
}

// ---- Files --------------------------------------------------------------------------------

QString MatchCacheActor::filePathOf(const QString& eventId) const {
    return cacheDirectory() + u'/' + eventId + u".json"_s;
}

files::WriteResult MatchCacheActor::writeCacheFile(const QString& eventId, const Entry& entry,
                                                   files::AtomicFileWriter::Durability durability,
                                                   bool lastFailed) const {
    const QString path = filePathOf(eventId);
    files::AtomicFileWriter file(path, durability);
    const QList<SongMatch>& matches = entry.matches;
    // Written a match at a time, so its text never exists whole in memory.
    QByteArray text;
    matchcachetext::appendOpening(text, eventId, entry.requestIds, entry.cleanOnly, entry.libraryChanged,
                                  entry.skippedByDJ, QDateTime::currentDateTimeUtc());
    bool ok = file.write(text);
    for (qsizetype i = 0; ok && i < matches.size(); ++i) {
        text.resize(0);
        matchcachetext::appendMatch(text, matches[i], i == 0);
        ok = file.write(text);
    }
    text.resize(0);
    matchcachetext::appendClosing(text, !matches.isEmpty());
    const files::WriteResult written =
        ok && file.write(text) ? file.commit() : files::WriteResult{false, file.errorString()};
    if (written)
        logLine(u"💾 Saved match cache for event "_s + eventId);
    else if (!lastFailed)
        logLine(u"❌ Failed to save match cache: "_s + written.error + u" ("_s + path + u")"_s);
    return written;
}

std::optional<MatchCacheActor::Entry> MatchCacheActor::readCacheFile(const QString& eventId,
                                                                     Damage* damage) const {
    const QString path = filePathOf(eventId);
    matchcachefiles::FileReading reading = matchcachefiles::readFile(path);
    const Damage found = moveAsideIfDamaged(path, reading.faults);
    if (damage)
        *damage = found;
    return std::move(reading.entry);
}

QStringList MatchCacheActor::listJsonFiles(bool* listed) const {
    QDir dir(cacheDirectory());
    *listed = dir.exists() && QFileInfo(dir.path()).isReadable();
    if (!*listed)
        return {};
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList result;
    for (const QString& name : names) {
        if (eventIdOfFileName(name))
            result.append(name);
    }
    return result;
}

// ---- The store's operations (run on storePool_) --------------------------------------------

void MatchCacheActor::loadFromDisk(const std::optional<QString>& first) {
    if (isLoaded_)
        return;
    isLoaded_ = true;
    bool listed = false;
    const QStringList names = listJsonFiles(&listed);
    if (!listed) {
        logLine(u"📂 No match cache directory found"_s);
        return;
    }
    QStringList eventIds;
    QStringList paths;
    for (const QString& name : names) {
        const QString eventId = *eventIdOfFileName(name);
        // An entry stored in this run before the first lookup is newer than any file.
        if (cache_.contains(eventId))
            continue;
        eventIds.append(eventId);
        paths.append(filePathOf(eventId));
    }
    folderReading_->list(eventIds, paths);
    loading_ = true;
    // The looked-up event's file first, alone, here; the others after it, once the lookup has
    // answered, so that their threads do not hold up its answer.
    if (first)
        takeInEventsFile(*first);
    storePool_.start([this] { readInBackground(); });
}

void MatchCacheActor::readInBackground() {
    // Side by side on as many threads as the machine has cores. What they hold is taken in
    // listing order, as if they had been read one after another.
    folderReading_->startInBackground(QThread::idealThreadCount(),
                                      [this] { storePool_.start([this] { takeInRead(); }); });
    takeInRead();
}

void MatchCacheActor::takeIn(const QString& eventId, const QString& path,
                             matchcachefiles::FileReading& reading) {
    const Damage damage = moveAsideIfDamaged(path, reading.faults);
    if (damage == Damage::notMoved)
        keptDamaged_.insert(eventId);
    std::optional<Entry>& entry = reading.entry;
    if (!entry)
        return;
    const auto count = entry->matches.size();
    cache_.insert(eventId, std::move(*entry));
    logLine(u"📂 Loaded cache for event "_s + eventId + u" with "_s + QString::number(count) + u" matches"_s);
    // What was kept of a damaged file takes its place at once, whether or not the event is
    // opened in this run.
    if (damage == Damage::movedAside)
        queueWrite(eventId, cache_.value(eventId));
}

void MatchCacheActor::takeInEventsFile(const QString& eventId) {
    if (!loading_)
        return;
    if (std::optional<matchcachefiles::FolderReading::Taken> taken = folderReading_->take(eventId))
        takeIn(taken->eventId, taken->path, taken->reading);
    logLoadedWhenFinished();
}

void MatchCacheActor::takeInRead(bool readTheRest) {
    if (!loading_)
        return;
    for (matchcachefiles::FolderReading::Taken& taken :
         readTheRest ? folderReading_->takeAll() : folderReading_->takeDone())
        takeIn(taken.eventId, taken.path, taken.reading);
    logLoadedWhenFinished();
}

void MatchCacheActor::logLoadedWhenFinished() {
    if (!loading_ || !folderReading_->isFinished())
        return;
    loading_ = false;
    logLine(u"📂 Loaded "_s + QString::number(cache_.size()) + u" cached match sets from disk"_s);
}

void MatchCacheActor::queueWrite(const QString& eventId, const Entry& entry, OnFailure onFailure) {
    if (keptDamaged_.contains(eventId))
        return; // its damaged file is still in place: never written over
    // Copies of the values at the time of the store; the write runs off the store and
    // replaces the event's write still waiting, if any. One that fails waits for the next.
    writer_.write(
        eventId,
        [this, eventId, entry, onFailure](const files::CoalescingWriter::Attempt& attempt) {
            const files::WriteResult written =
                writeCacheFile(eventId, entry, attempt.durability, attempt.lastFailed);
            // Removing needs no space, so it works where the write did not (a full disk).
            if (!written && onFailure == OnFailure::removeFile)
                QFile::remove(filePathOf(eventId));
            failures_.report(eventId, written);
            if (written_)
                written_(eventId, attempt.durability);
            return written.ok;
        },
        files::AtomicFileWriter::Durability::onDisk);
}

QCoro::Task<std::optional<MatchCacheActor::Entry>> MatchCacheActor::cachedEntry(QString eventId) {
    QFuture<std::optional<Entry>> lookup =
        QtConcurrent::run(&storePool_, [this, eventId]() -> std::optional<Entry> {
            loadFromDisk(eventId);
            takeInEventsFile(eventId);
            auto it = cache_.constFind(eventId);
            if (it == cache_.constEnd())
                return std::nullopt;
            return *it;
        });
    std::optional<Entry> entry = co_await lookup;
    co_return entry;
}

QCoro::Task<void> MatchCacheActor::storeMatches(QString eventId, QSet<QString> requestIds,
                                                QList<SongMatch> matches, std::optional<bool> cleanOnly) {
    QFuture<void> storing = QtConcurrent::run(&storePool_, [this, eventId, requestIds, matches, cleanOnly] {
        // The entry it replaces is the file's, if that still waits to be read: what the DJ
        // decided there carries over as from any entry.
        takeInEventsFile(eventId);
        Entry& entry = cache_[eventId];
        // A skip of the DJ's that the new matches keep stays the DJ's, also on a fresh match
        // without candidates.
        QSet<QString> skippedBefore;
        for (const SongMatch& match : std::as_const(entry.matches)) {
            if (match.isSkipped && decidedByDJ(match, entry.skippedByDJ))
                skippedBefore.insert(match.id);
        }
        QSet<QString> skippedByDJ;
        for (const SongMatch& match : std::as_const(matches)) {
            if (match.isSkipped && skippedBefore.contains(match.id))
                skippedByDJ.insert(match.id);
        }
        entry = Entry{requestIds, matches, cleanOnly, false, std::move(skippedByDJ)};
        // A guest's change, or matching: spaced.
        queueWrite(eventId, entry);
    });
    co_await storing;
}

QCoro::Task<void> MatchCacheActor::updateMatchChoice(QString eventId, QString matchId,
                                                     std::optional<MusicLibraryFile> selectedFile,
                                                     bool isSkipped) {
    QFuture<void> updating =
        QtConcurrent::run(&storePool_, [this, eventId, matchId, selectedFile, isSkipped] {
            takeInEventsFile(eventId);
            auto it = cache_.find(eventId);
            if (it == cache_.end())
                return;
            auto match = std::find_if(it->matches.begin(), it->matches.end(),
                                      [&matchId](const SongMatch& m) { return m.id == matchId; });
            if (match == it->matches.end())
                return;
            match->selectedFile = selectedFile;
            match->isSkipped = isSkipped;
            if (isSkipped)
                it->skippedByDJ.insert(matchId);
            else
                it->skippedByDJ.remove(matchId);
            // The DJ's work, which no matching brings back: on the disk as soon as the write
            // in flight, if any, is done.
            queueWrite(eventId, *it);
            writer_.writeSoon(eventId);
        });
    co_await updating;
}

QCoro::Task<void> MatchCacheActor::clearAll() {
    QFuture<void> clearing = QtConcurrent::run(&storePool_, [this] {
        // The DJ's decisions on every event live in these entries, also on events not read
        // yet in this run.
        loadFromDisk();
        readInBackground();
        takeInRead(true);
        // Whole in memory, so that a choice made before the next matching finds its match;
        // on disk only what the next matching takes over, or nothing.
        QHash<QString, Entry> decided;
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            it->libraryChanged = true;
            Entry kept{{}, {}, it->cleanOnly, true};
            for (const SongMatch& match : std::as_const(it->matches)) {
                if (decidedByDJ(match, it->skippedByDJ)) {
                    kept.requestIds.insert(match.id);
                    kept.matches.append(match);
                }
            }
            kept.skippedByDJ = it->skippedByDJ & kept.requestIds;
            if (!kept.matches.isEmpty())
                decided.insert(it.key(), std::move(kept));
        }
        keptDamaged_.clear(); // their files go with the others
        // Waiting writes are of entries that no longer serve; the clearing runs after the
        // write in flight, so no earlier write can bring a file back. An event with nothing
        // left to write fails no more.
        writer_.discardWaiting();
        for (auto it = cache_.cbegin(); it != cache_.cend(); ++it) {
            if (!decided.contains(it.key()))
                failures_.forget(it.key());
        }
        QSet<QString> decidedEvents;
        for (auto it = decided.cbegin(); it != decided.cend(); ++it)
            decidedEvents.insert(it.key());
        writer_.run([this, decidedEvents] {
            bool listed = false;
            const QStringList names = listJsonFiles(&listed);
            for (const QString& name : names) {
                if (!decidedEvents.contains(*eventIdOfFileName(name)))
                    QFile::remove(cacheDirectory() + u'/' + name); // a failure is ignored
            }
        });
        // A decided event's file is replaced by its marked one; should that fail, the old file,
        // whose matches would pass for current at the next start, goes at once, and the marked
        // one waits like any failed write: for the event's next write, its workspace's close
        // and the store's destruction.
        for (auto it = decided.cbegin(); it != decided.cend(); ++it)
            queueWrite(it.key(), *it, OnFailure::removeFile);
        // Waited for, so that no lookup reads a file the clearing is about to replace or
        // delete.
        writer_.flush();
        logLine(u"🧹 Cleared all match caches"_s);
    });
    co_await clearing;
}

QCoro::Task<bool> MatchCacheActor::isLoaded() {
    QFuture<bool> reading = QtConcurrent::run(&storePool_, [this] { return isLoaded_; });
    const bool loaded = co_await reading;
    co_return loaded;
}

QCoro::Task<void> MatchCacheActor::waitForLoading() {
    QFuture<void> waiting = QtConcurrent::run(&storePool_, [this] {
        if (!loading_)
            return;
        folderReading_->waitUntilRead();
        takeInRead();
    });
    co_await waiting;
}

QCoro::Task<void> MatchCacheActor::writeSoon(QString eventId) {
    QFuture<void> asking = QtConcurrent::run(&storePool_, [this, eventId] { writer_.writeSoon(eventId); });
    co_await asking;
}

QCoro::Task<void> MatchCacheActor::waitForPendingWrites() {
    // On the store, so every write its earlier operations asked for is known to the writer.
    QFuture<void> written = QtConcurrent::run(&storePool_, [this] { writer_.flush(); });
    co_await written;
}

} // namespace velmor
