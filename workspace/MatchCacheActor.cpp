#include "workspace/MatchCacheActor.h"

#include "platform/files/ApplicationFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/instance/SharedInstance.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <future>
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

// The event id of a listed entry whose extension is exactly "json", else nothing.
std::optional<QString> eventIdOfFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || QStringView(name).mid(dot + 1) != u"json")
        return std::nullopt;
    return name.left(dot);
}

} // namespace

MatchCacheActor::MatchCacheActor(QString cacheDirectory) : configuredDirectory_(std::move(cacheDirectory)) {
    storePool_.setMaxThreadCount(1);
    writerPool_.setMaxThreadCount(1);
}

MatchCacheActor::~MatchCacheActor() {
    storePool_.waitForDone();
    writerPool_.waitForDone();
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

void MatchCacheActor::writeCacheFile(const QString& eventId, const QSet<QString>& requestIds,
                                     const QList<SongMatch>& matches, std::optional<bool> cleanOnly) const {
    const QString path = filePathOf(eventId);
    const QByteArray bytes =
        encodeCacheFile(eventId, Entry{requestIds, matches, cleanOnly}, QDateTime::currentDateTimeUtc());
    const files::WriteResult written = files::writeFileAtomically(path, bytes);
    if (written)
        logLine(u"💾 Saved match cache for event "_s + eventId);
    else
        logLine(u"❌ Failed to save match cache: "_s + written.error + u" ("_s + path + u")"_s);
}

std::optional<MatchCacheActor::Entry> MatchCacheActor::readCacheFile(const QString& eventId,
                                                                     Damage* damage) const {
    if (damage)
        *damage = Damage::none;
    const QString path = filePathOf(eventId);
    const std::optional<QByteArray> bytes = files::readWholeFile(path);
    QStringList faults;
    std::optional<Entry> entry;
    if (bytes)
        entry = decodeCacheFile(*bytes, &faults);
    else if (QFileInfo::exists(path))
        faults.append(u"the file cannot be read"_s);
    if (faults.isEmpty())
        return entry;
    const bool moved = !files::moveAsideDamaged(path, faultSummary(faults)).isEmpty();
    if (damage)
        *damage = moved ? Damage::movedAside : Damage::notMoved;
    return entry;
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

void MatchCacheActor::loadFromDisk() {
    if (isLoaded_)
        return;
    isLoaded_ = true;
    bool listed = false;
    const QStringList names = listJsonFiles(&listed);
    if (!listed) {
        logLine(u"📂 No match cache directory found"_s);
        return;
    }
    for (const QString& name : names) {
        const QString eventId = *eventIdOfFileName(name);
        // An entry stored in this run before the first lookup is newer than any file.
        if (cache_.contains(eventId))
            continue;
        Damage damage = Damage::none;
        std::optional<Entry> entry = readCacheFile(eventId, &damage);
        if (damage == Damage::notMoved)
            keptDamaged_.insert(eventId);
        if (!entry)
            continue;
        const auto count = entry->matches.size();
        cache_.insert(eventId, std::move(*entry));
        logLine(u"📂 Loaded cache for event "_s + eventId + u" with "_s + QString::number(count) +
                u" matches"_s);
        // What was kept of a damaged file takes its place at once, whether or not the
        // event is opened in this run.
        if (damage == Damage::movedAside)
            queueWrite(eventId, cache_.value(eventId));
    }
    logLine(u"📂 Loaded "_s + QString::number(cache_.size()) + u" cached match sets from disk"_s);
}

void MatchCacheActor::queueWrite(const QString& eventId, const Entry& entry) {
    if (keptDamaged_.contains(eventId))
        return; // its damaged file is still in place: never written over
    // Copies of the values at the time of the store; the write runs off the store.
    writerPool_.start([this, eventId, entry] {
        writeCacheFile(eventId, entry.requestIds, entry.matches, entry.cleanOnly);
    });
}

QCoro::Task<std::optional<MatchCacheActor::Entry>> MatchCacheActor::cachedEntry(QString eventId) {
    QFuture<std::optional<Entry>> lookup =
        QtConcurrent::run(&storePool_, [this, eventId]() -> std::optional<Entry> {
            loadFromDisk();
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
        Entry& entry = cache_[eventId];
        entry = Entry{requestIds, matches, cleanOnly};
        queueWrite(eventId, entry);
    });
    co_await storing;
}

QCoro::Task<void> MatchCacheActor::updateMatchChoice(QString eventId, QString matchId,
                                                     std::optional<MusicLibraryFile> selectedFile,
                                                     bool isSkipped) {
    QFuture<void> updating =
        QtConcurrent::run(&storePool_, [this, eventId, matchId, selectedFile, isSkipped] {
            auto it = cache_.find(eventId);
            if (it == cache_.end())
                return;
            auto match = std::find_if(it->matches.begin(), it->matches.end(),
                                      [&matchId](const SongMatch& m) { return m.id == matchId; });
            if (match == it->matches.end())
                return;
            match->selectedFile = selectedFile;
            match->isSkipped = isSkipped;
            queueWrite(eventId, *it);
        });
    co_await updating;
}

QCoro::Task<void> MatchCacheActor::clearAll() {
    QFuture<void> clearing = QtConcurrent::run(&storePool_, [this] {
        cache_.clear();
        keptDamaged_.clear(); // their files go with the others
        // The deletions queue behind the writes already asked for, so no earlier write can
        // bring a file back; the store waits for them so no lookup reads a file the
        // clearing is about to delete.
        std::promise<void> deleted;
        writerPool_.start([this, &deleted] {
            bool listed = false;
            const QStringList names = listJsonFiles(&listed);
            for (const QString& name : names)
                QFile::remove(cacheDirectory() + u'/' + name); // a failure is ignored
            deleted.set_value();
        });
        deleted.get_future().wait();
        logLine(u"🧹 Cleared all match caches"_s);
    });
    co_await clearing;
}

QCoro::Task<bool> MatchCacheActor::isLoaded() {
    QFuture<bool> reading = QtConcurrent::run(&storePool_, [this] { return isLoaded_; });
    const bool loaded = co_await reading;
    co_return loaded;
}

QCoro::Task<void> MatchCacheActor::waitForPendingWrites() {
    // A marker job on each serial worker: done once everything queued before it is.
    QFuture<void> stored = QtConcurrent::run(&storePool_, [] {});
    co_await stored;
    QFuture<void> written = QtConcurrent::run(&writerPool_, [] {});
    co_await written;
}

} // namespace velmor
