#include "workspace/MatchCacheActor.h"

#include "library/BackgroundTask.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/json/StrictJson.h"
#include "platform/log/Log.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

bool isWholeNumber(const QJsonValue& value) {
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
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
    static auto* instance = new MatchCacheActor(files::applicationFolderPath() + u"/MatchCache"_s);
    return *instance;
}

QString MatchCacheActor::cacheDirectory() const {
    std::call_once(directoryOnce_, [this] {
        directory_ = configuredDirectory_;
        QDir().mkpath(directory_); // a failure shows later as failed listings and writes
    });
    return directory_;
}

// ---- Dates --------------------------------------------------------------------------------

QString MatchCacheActor::dateToText(const QDateTime& date) {
    return date.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

std::optional<QDateTime> MatchCacheActor::dateFromText(const QString& text) {
    static const QRegularExpression form(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"_s);
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text.chopped(1), u"yyyy-MM-dd'T'HH:mm:ss"_s);
    if (!date.isValid())
        return std::nullopt;
    date.setTimeZone(QTimeZone::utc());
    return date;
}

// ---- Conversions --------------------------------------------------------------------------

QJsonObject MatchCacheActor::requestToDictionary(const RequestItem& request) {
    QJsonObject object{{u"id"_s, request.id},
                       {u"eventId"_s, request.eventId},
                       {u"title"_s, request.title},
                       {u"artist"_s, request.artist},
                       {u"createdAt"_s, dateToText(request.createdAt)},
                       {u"score"_s, request.score},
                       {u"likeCount"_s, request.likeCount},
                       {u"dislikeCount"_s, request.dislikeCount}};
    if (request.notes)
        object.insert(u"notes"_s, *request.notes);
    if (request.artworkURL)
        object.insert(u"artworkURL"_s, *request.artworkURL);
    return object;
}

QJsonObject MatchCacheActor::fileToDictionary(const MusicLibraryFile& file) {
    QJsonObject object{{u"id"_s, file.id},
                       {u"filePath"_s, file.filePath},
                       {u"fileName"_s, file.fileName},
                       {u"title"_s, file.title},
                       {u"artist"_s, file.artist},
                       {u"fileSize"_s, file.fileSize},
                       {u"lastModified"_s, dateToText(file.lastModified)}};
    if (file.album)
        object.insert(u"album"_s, *file.album);
    // A length JSON cannot hold is left out rather than lose the whole entry.
    if (file.duration && std::isfinite(*file.duration))
        object.insert(u"duration"_s, *file.duration);
    if (file.bpm)
        object.insert(u"bpm"_s, *file.bpm);
    if (file.artworkData)
        object.insert(u"artworkData"_s, QString::fromLatin1(file.artworkData->toBase64()));
    return object;
}

QJsonObject MatchCacheActor::songMatchToDictionary(const SongMatch& match) {
    QJsonArray candidates;
    for (const MusicLibraryFile& file : match.potentialMatches)
        candidates.append(fileToDictionary(file));
    QJsonObject object{{u"id"_s, match.id},
                       {u"request"_s, requestToDictionary(match.request)},
                       {u"potentialMatches"_s, candidates},
                       {u"isSkipped"_s, match.isSkipped}};
    if (match.selectedFile)
        object.insert(u"selectedFile"_s, fileToDictionary(*match.selectedFile));
    return object;
}

std::optional<RequestItem> MatchCacheActor::requestFromDictionary(const QJsonObject& object) {
    const QJsonValue id = object.value(u"id"_s);
    const QJsonValue eventId = object.value(u"eventId"_s);
    const QJsonValue title = object.value(u"title"_s);
    const QJsonValue artist = object.value(u"artist"_s);
    const QJsonValue createdAt = object.value(u"createdAt"_s);
    const QJsonValue score = object.value(u"score"_s);
    const QJsonValue likes = object.value(u"likeCount"_s);
    const QJsonValue dislikes = object.value(u"dislikeCount"_s);
    if (!id.isString() || !eventId.isString() || !title.isString() || !artist.isString() ||
        !createdAt.isString() || !isWholeNumber(score) || !isWholeNumber(likes) || !isWholeNumber(dislikes))
        return std::nullopt;
    const std::optional<QDateTime> created = dateFromText(createdAt.toString());
    if (!created)
        return std::nullopt;
    RequestItem request;
    request.id = id.toString();
    request.eventId = eventId.toString();
    request.title = title.toString();
    request.artist = artist.toString();
    request.createdAt = *created;
    request.score = score.toInteger();
    request.likeCount = likes.toInteger();
    request.dislikeCount = dislikes.toInteger();
    if (const QJsonValue notes = object.value(u"notes"_s); notes.isString())
        request.notes = notes.toString();
    if (const QJsonValue artwork = object.value(u"artworkURL"_s); artwork.isString())
        request.artworkURL = artwork.toString();
    return request;
}

std::optional<MusicLibraryFile> MatchCacheActor::fileFromDictionary(const QJsonObject& object) {
    const QJsonValue filePath = object.value(u"filePath"_s);
    const QJsonValue fileName = object.value(u"fileName"_s);
    const QJsonValue title = object.value(u"title"_s);
    const QJsonValue artist = object.value(u"artist"_s);
    const QJsonValue fileSize = object.value(u"fileSize"_s);
    const QJsonValue lastModified = object.value(u"lastModified"_s);
    if (!filePath.isString() || !fileName.isString() || !title.isString() || !artist.isString() ||
        !isWholeNumber(fileSize) || !lastModified.isString())
        return std::nullopt;
    const std::optional<QDateTime> modified = dateFromText(lastModified.toString());
    if (!modified)
        return std::nullopt;
    MusicLibraryFile file;
    file.filePath = filePath.toString();
    file.id = MusicLibraryFile::makeId(file.filePath); // whatever the stored id says
    file.fileName = fileName.toString();
    file.title = title.toString();
    file.artist = artist.toString();
    file.fileSize = fileSize.toInteger();
    file.lastModified = *modified;
    if (const QJsonValue album = object.value(u"album"_s); album.isString())
        file.album = album.toString();
    if (const QJsonValue duration = object.value(u"duration"_s); duration.isDouble())
        file.duration = duration.toDouble();
    if (const QJsonValue bpm = object.value(u"bpm"_s); isWholeNumber(bpm))
        file.bpm = bpm.toInteger();
    if (const QJsonValue artwork = object.value(u"artworkData"_s); artwork.isString())
        file.artworkData = strictjson::strictBase64(artwork.toString().toLatin1());
    return file;
}

std::optional<SongMatch> MatchCacheActor::songMatchFromDictionary(const QJsonObject& object) {
    const QJsonValue id = object.value(u"id"_s);
    const QJsonValue request = object.value(u"request"_s);
    const QJsonValue candidates = object.value(u"potentialMatches"_s);
    const QJsonValue skipped = object.value(u"isSkipped"_s);
    if (!id.isString() || !request.isObject() || !candidates.isArray() || !skipped.isBool())
        return std::nullopt;
    std::optional<RequestItem> decodedRequest = requestFromDictionary(request.toObject());
    if (!decodedRequest)
        return std::nullopt;
    QList<MusicLibraryFile> files;
    for (const QJsonValue& candidate : candidates.toArray()) {
        if (!candidate.isObject())
            continue;
        if (auto file = fileFromDictionary(candidate.toObject()))
            files.append(std::move(*file));
    }
    std::optional<MusicLibraryFile> selected;
    if (const QJsonValue value = object.value(u"selectedFile"_s); value.isObject())
        selected = fileFromDictionary(value.toObject());
    return SongMatch(id.toString(), std::move(*decodedRequest), std::move(files), std::move(selected),
                     skipped.toBool());
}

// ---- Files --------------------------------------------------------------------------------

void MatchCacheActor::writeCacheFile(const QString& eventId, const QSet<QString>& requestIds,
                                     const QList<SongMatch>& matches, std::optional<bool> cleanOnly) const {
    const QString path = cacheDirectory() + u'/' + eventId + u".json"_s;
    QStringList ids(requestIds.begin(), requestIds.end());
    ids.sort();
    QJsonArray matchArray;
    for (const SongMatch& match : matches)
        matchArray.append(songMatchToDictionary(match));
    QJsonObject root{{u"eventId"_s, eventId},
                     {u"requestIds"_s, QJsonArray::fromStringList(ids)},
                     {u"matches"_s, matchArray},
                     {u"cachedAt"_s, dateToText(QDateTime::currentDateTimeUtc())}};
    if (cleanOnly)
        root.insert(u"cleanOnly"_s, *cleanOnly);
    const files::WriteResult written =
        files::writeFileAtomically(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (written)
        logLine(u"💾 Saved match cache for event "_s + eventId);
    else
        logLine(u"❌ Failed to save match cache: "_s + written.error + u" ("_s + path + u")"_s);
}

std::optional<MatchCacheActor::Entry> MatchCacheActor::readCacheFile(const QString& eventId) const {
    const std::optional<QByteArray> bytes =
        files::readWholeFile(cacheDirectory() + u'/' + eventId + u".json"_s);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue ids = root.value(u"requestIds"_s);
    const QJsonValue matches = root.value(u"matches"_s);
    if (!ids.isArray() || !matches.isArray())
        return std::nullopt;
    Entry entry;
    for (const QJsonValue& id : ids.toArray()) {
        if (!id.isString())
            return std::nullopt;
        entry.requestIds.insert(id.toString());
    }
    const QJsonArray matchArray = matches.toArray();
    for (const QJsonValue& match : matchArray) {
        if (!match.isObject())
            return std::nullopt;
    }
    for (const QJsonValue& match : matchArray) {
        if (auto decoded = songMatchFromDictionary(match.toObject()))
            entry.matches.append(std::move(*decoded));
    }
    if (const QJsonValue cleanOnly = root.value(u"cleanOnly"_s); cleanOnly.isBool())
        entry.cleanOnly = cleanOnly.toBool();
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
        if (std::optional<Entry> entry = readCacheFile(eventId)) {
            const auto count = entry->matches.size();
            cache_.insert(eventId, std::move(*entry));
            logLine(u"📂 Loaded cache for event "_s + eventId + u" with "_s + QString::number(count) +
                    u" matches"_s);
        }
    }
    logLine(u"📂 Loaded "_s + QString::number(cache_.size()) + u" cached match sets from disk"_s);
}

void MatchCacheActor::queueWrite(const QString& eventId, const Entry& entry) {
    // Copies of the values at the time of the store; the write runs off the store.
    runInBackground(
        [this, eventId, entry] { writeCacheFile(eventId, entry.requestIds, entry.matches, entry.cleanOnly); },
        &writerPool_);
}

QCoro::Task<std::optional<MatchCacheActor::Entry>> MatchCacheActor::cachedEntry(QString eventId) {
    QFuture<std::optional<Entry>> lookup = runInBackground(
        [this, eventId]() -> std::optional<Entry> {
            loadFromDisk();
            auto it = cache_.constFind(eventId);
            if (it == cache_.constEnd())
                return std::nullopt;
            return *it;
        },
        &storePool_);
    std::optional<Entry> entry = co_await lookup;
    co_return entry;
}

QCoro::Task<void> MatchCacheActor::storeMatches(QString eventId, QSet<QString> requestIds,
                                                QList<SongMatch> matches, std::optional<bool> cleanOnly) {
    QFuture<void> storing = runInBackground(
        [this, eventId, requestIds, matches, cleanOnly] {
            Entry& entry = cache_[eventId];
            entry = Entry{requestIds, matches, cleanOnly};
            queueWrite(eventId, entry);
        },
        &storePool_);
    co_await storing;
}

QCoro::Task<void> MatchCacheActor::updateMatchChoice(QString eventId, QString matchId,
                                                     std::optional<MusicLibraryFile> selectedFile,
                                                     bool isSkipped) {
    QFuture<void> updating = runInBackground(
        [this, eventId, matchId, selectedFile, isSkipped] {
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
        },
        &storePool_);
    co_await updating;
}

QCoro::Task<void> MatchCacheActor::clearAll() {
    QFuture<void> clearing = runInBackground(
        [this] {
            cache_.clear();
            // The deletions queue behind the writes already asked for, so no earlier write
            // can bring a file back; the store waits for them so no lookup reads a file
            // the clearing is about to delete.
            QFuture<void> deleting = runInBackground(
                [this] {
                    bool listed = false;
                    const QStringList names = listJsonFiles(&listed);
                    for (const QString& name : names)
                        QFile::remove(cacheDirectory() + u'/' + name); // a failure is ignored
                },
                &writerPool_);
            deleting.waitForFinished();
            logLine(u"🧹 Cleared all match caches"_s);
        },
        &storePool_);
    co_await clearing;
}

QCoro::Task<bool> MatchCacheActor::isLoaded() {
    QFuture<bool> reading = runInBackground([this] { return isLoaded_; }, &storePool_);
    const bool loaded = co_await reading;
    co_return loaded;
}

QCoro::Task<void> MatchCacheActor::waitForPendingWrites() {
    // A marker job on each serial worker: done once everything queued before it is.
    QFuture<void> stored = runInBackground([] {}, &storePool_);
    co_await stored;
    QFuture<void> written = runInBackground([] {}, &writerPool_);
    co_await written;
}

} // namespace velmor
