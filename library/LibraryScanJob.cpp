#include "library/LibraryScanJob.h"

#include "library/AudioFileWalk.h"
#include "library/FileMetadataReader.h"
#include "library/MusicLibraryCacheFileWriter.h"
#include "library/MusicLibraryCacheText.h"
#include "platform/async/BackgroundPriority.h"
#include "platform/files/OpenFile.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <deque>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// How far the readers may run ahead of the writer: enough to keep them busy while the disk
// holds the writer up or a file is slow to read, little next to a library (a few hundred
// megabytes of text at the most).
constexpr qsizetype maxReadAhead = 4096;
constexpr qint64 maxTextAhead = 256 << 20;
// How many emptied text buffers are kept for reuse.
constexpr std::size_t keptBuffers = 64;

} // namespace

// What the readers and the writer share: the walk's sizes and times, where each path's entry
// is in the previous library, and the text buffers the readers fill and the writer hands back
// (fresh memory for each file's hundreds of kilobytes would cost a page fault every 4 KB).
struct LibraryScanJob::ReadState {
    std::vector<FileStamp> stamps;
    QHash<QString, qsizetype> previousByPath;
    std::mutex buffersMutex;
    std::vector<QByteArray> buffers;
    std::atomic<qint64> textAhead{0}; // read, not yet written

    QByteArray takeBuffer() {
        std::lock_guard lock(buffersMutex);
        if (buffers.empty())
            return {};
        QByteArray buffer = std::move(buffers.back());
        buffers.pop_back();
        buffer.resize(0); // keeps the capacity
        return buffer;
    }
    void giveBack(QByteArray buffer) {
        std::lock_guard lock(buffersMutex);
        if (buffers.size() < keptBuffers)
            buffers.push_back(std::move(buffer));
    }
};

// One file as the writer takes it: its record and its JSON text.
struct LibraryScanJob::Scanned {
    // The record; its artwork is where it can be read should the new cache file not be
    // written whole (the audio file, or the previous cache file).
    MusicLibraryFile file;
    QByteArray text;
    cachetext::TextRange artwork; // where the artwork's Base64 text lies in `text`
    // Where the artwork's text is to be copied from, into `text` at artwork.start (a file
    // taken over from the previous library).
    std::optional<ArtworkData::CacheText> copied;
    QStringList logLines;

    // What it takes of the read-ahead: the text, and the artwork being read for it.
    qint64 aheadSize() const { return text.size() + (copied ? copied->length : 0); }
};

LibraryScanJob::LibraryScanJob(Settings settings, Previous previous, std::function<void()> changed)
    : settings_(std::move(settings)), previous_(std::move(previous)), notify_(std::move(changed)),
      state_(std::make_unique<ReadState>()) {}

LibraryScanJob::~LibraryScanJob() = default;

LibraryScanJob::Report LibraryScanJob::report() {
    std::lock_guard lock(mutex_);
    announced_ = false;
    return report_;
}

void LibraryScanJob::changed(const std::function<void(Report&)>& change) {
    bool announce = false;
    {
        std::lock_guard lock(mutex_);
        change(report_);
        announce = !announced_;
        announced_ = true;
    }
    if (announce)
        notify_();
}

void LibraryScanJob::librarySwapped() {
    swapped_.release();
}

void LibraryScanJob::abandon() {
    abandoned_ = true;
    swapped_.release();
}

LibraryScanJob::Scanned LibraryScanJob::scanOne(qsizetype index) const {
    const QByteArray& path = files_.at(index);
    Scanned scanned;
    scanned.text = state_->takeBuffer();
    // An unchanged file is taken from the previous library: exactly the record a read would
    // give, the artwork copied as text from the previous file. A salvaged library has no
    // entries to look up. Size and modification time alone can be fooled (tag editors keep
    // the file's time on request); the change time cannot be set back, so a file changed
    // since the previous library was made is read again.
    if (previous_.cache) {
        const auto found = state_->previousByPath.constFind(QFile::decodeName(path));
        if (found != state_->previousByPath.constEnd()) {
            const MusicLibraryFile& entry = previous_.cache->files.at(*found);
            const FileStamp& stamp = state_->stamps[static_cast<std::size_t>(index)];
            const std::optional<QDateTime> modified = fileDate(stamp.modified);
            const std::optional<QDateTime> changed = fileDate(stamp.changed);
            const QDateTime& previousScan = previous_.cache->lastScanned;
            const bool unchanged = entry.fileSize == stamp.size && modified &&
                                   entry.lastModified == *modified && changed && previousScan.isValid() &&
                                   *changed < previousScan &&
                                   (!entry.duration || isPlausibleDuration(*entry.duration)) &&
                                   (!entry.artworkData || !entry.artworkData->isReadElsewhere());
            if (unchanged) {
                scanned.file = entry;
                // Artwork text that lies in the previous file is copied from there by the
                // writer, through the system; its reading from the disk starts now.
                scanned.copied = entry.artworkData ? entry.artworkData->cacheText() : std::nullopt;
                if (scanned.copied)
                    scanned.copied->file->willNeed(scanned.copied->offset, scanned.copied->length);
                scanned.artwork = cachetext::appendFileText(scanned.text, entry, std::nullopt,
                                                            scanned.copied ? cachetext::ArtworkText::gap
                                                                           : cachetext::ArtworkText::written);
                if (entry.artworkData)
                    scanned.logLines.append(artworkLine(entry.title, entry.artworkData->size()));
                return scanned;
            }
        }
    }
    FileReadResult read = readFileMetadata(path);
    const qsizetype pictureSize = read.picture ? read.picture->size() : 0;
    scanned.text.reserve(cachetext::estimatedSize(pictureSize));
    scanned.artwork = cachetext::appendFileText(
        scanned.text, read.file, read.picture ? std::optional(read.picture->bytes()) : std::nullopt);
    if (read.picture)
        read.file.artworkData = artworkInAudioFile(path, pictureSize);
    scanned.file = std::move(read.file);
    scanned.logLines = std::move(read.logLines);
    return scanned;
}

void LibraryScanJob::run(QThreadPool& pool) {
    lowerThreadPriority();
    // Every folder in the list's order; one that cannot be walked is left out, and a file
    // under two listed folders (one inside the other) counts once.
    QSet<QByteArray> taken;
    bool anyWalked = false;
    QString libraryPath; // the first folder walked, as it was given
    for (const QString& folder : std::as_const(settings_.folderPaths)) {
        logLine(u"🔍 Scanning directory: "_s + folder);
        std::optional<AudioFileWalk> walk = walkAudioFiles(QFile::encodeName(folder), settings_.extensions);
        if (!walk) {
            logLine(u"❌ Failed to create enumerator for: "_s + folder);
            continue;
        }
        if (!anyWalked)
            libraryPath = folder;
        anyWalked = true;
        for (const QByteArray& file : std::as_const(walk->notUtf8))
            logLine(u"⚠️ Passed over a file whose name is not UTF-8: "_s + QFile::decodeName(file));
        logLine(u"📁 Scanned "_s + QString::number(walk->distinctFolderNames) + u" subdirectories"_s);
        logLine(u"🎵 Found "_s + QString::number(walk->files.size()) + u" audio files"_s);
        for (qsizetype i = 0; i < walk->files.size(); ++i) {
            const QByteArray& file = walk->files.at(i);
            if (taken.contains(file))
                continue;
            taken.insert(file);
            files_.append(file);
            state_->stamps.push_back(walk->stamps[static_cast<std::size_t>(i)]);
        }
        logLine(u"🎵 Found "_s + QString::number(walk->files.size()) +
                u" audio files (including subdirectories)"_s);
    }
    if (!anyWalked) {
        changed([](Report& report) { report.walkFailed = true; });
        return;
    }
    changed([this](Report& report) {
        report.walked = true;
        report.files = files_;
    });

    if (previous_.cache && !previous_.salvaged) {
        const QList<MusicLibraryFile>& entries = previous_.cache->files;
        state_->previousByPath.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            state_->previousByPath.insert(entries.at(i).filePath, i);
    }

    MusicLibraryCacheFileWriter writer(settings_.cachePath);
    const qsizetype count = files_.size();
    QList<MusicLibraryFile> records;
    records.reserve(count);
    struct Place {
        qint64 offset = -1;
        qint64 length = 0;
        qsizetype size = 0; // of the image
    };
    std::vector<Place> places(static_cast<std::size_t>(count));
    std::deque<QFuture<Scanned>> reading;
    qsizetype started = 0;
    for (qsizetype index = 0; index < count; ++index) {
        while (started < count &&
               (started <= index || (started < index + maxReadAhead && state_->textAhead < maxTextAhead))) {
            const qsizetype next = started++;
            reading.push_back(QtConcurrent::run(&pool, [this, next] {
                lowerThreadPriority();
                Scanned scanned = scanOne(next);
                state_->textAhead += scanned.aheadSize();
                return scanned;
            }));
        }
        // A read not yet started is run here rather than waited for.
        Scanned scanned = reading.front().takeResult();
        reading.pop_front();
        for (const QString& line : std::as_const(scanned.logLines))
            logLine(line);
        const qint64 at = scanned.copied ? writer.append(scanned.text, scanned.artwork.start,
                                                         scanned.copied->file->descriptor(),
                                                         scanned.copied->offset, scanned.copied->length)
                                         : writer.append(scanned.text);
        if (at >= 0 && scanned.artwork.start >= 0) {
            const qsizetype size = scanned.file.artworkData ? scanned.file.artworkData->size() : 0;
            places[static_cast<std::size_t>(index)] = {at + scanned.artwork.start, scanned.artwork.length,
                                                       size};
        }
        state_->textAhead -= scanned.aheadSize();
        state_->giveBack(std::move(scanned.text));
        records.append(std::move(scanned.file));
        changed([index](Report& report) { report.filesDone = index + 1; });
        if (abandoned_) {
            for (QFuture<Scanned>& pending : reading)
                pending.waitForFinished();
            return;
        }
    }
    const QDateTime lastScanned = QDateTime::currentDateTimeUtc();
    const std::shared_ptr<const files::OpenFile> written = writer.finish(libraryPath, lastScanned, count);
    if (written) {
        // The new library's artwork is the new file's text from now on.
        for (qsizetype index = 0; index < count; ++index) {
            const Place& place = places[static_cast<std::size_t>(index)];
            if (place.offset >= 0)
                records[index].artworkData =
                    ArtworkData::inCacheText(written, place.offset, place.length, place.size);
        }
    }
    auto cache = std::make_shared<const MusicLibraryCache>(
        MusicLibraryCache{libraryPath, lastScanned, count, std::move(records)});
    auto index = std::make_shared<const matching::MatchIndex>(*cache);
    changed([&](Report& report) {
        report.finished = true;
        report.cache = cache;
        report.index = index;
        report.cacheFile = written;
    });
    cache.reset();
    index.reset();
    // The file changes only once the scan has completed: when its library is in place.
    swapped_.acquire();
    if (abandoned_)
        return;
    writer.commit();
    changed([](Report& report) { report.saved = true; });
    // The previous library is freed here, on the job's thread, now that nobody on the main
    // thread refers to it any more.
    previous_ = {};
}

} // namespace velmor
