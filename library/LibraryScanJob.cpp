#include "library/LibraryScanJob.h"

#include "library/AudioFileWalk.h"
#include "library/FileMetadataReader.h"
#include "library/MusicLibraryCacheFileWriter.h"
#include "library/MusicLibraryCacheText.h"
#include "platform/files/MappedFile.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QFuture>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <deque>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// How many files are read ahead of the one being written: enough to keep every reader
// busy past a slow file, little next to a library (a few dozen megabytes of text).
constexpr qsizetype readAhead = 256;
// How much of the previous cache file is copied before its pages are handed back.
constexpr qint64 releaseEvery = 256 << 20;

} // namespace

// The walk's sizes and times, and where each path's entry is in the previous library.
struct LibraryScanJob::Stamps {
    std::vector<FileStamp> stamps;
    QHash<QString, qsizetype> previousByPath;
};

// One file as the writer takes it: its record and its JSON text.
struct LibraryScanJob::Scanned {
    // The record; its artwork is where it can be read should the new cache file not be
    // written whole (the audio file, or the previous cache file).
    MusicLibraryFile file;
    QByteArray text;
    cachetext::TextRange artwork; // where the artwork's Base64 text lies in `text`
    QStringList logLines;
};

LibraryScanJob::LibraryScanJob(Settings settings, Previous previous, std::function<void()> changed)
    : settings_(std::move(settings)), previous_(std::move(previous)), notify_(std::move(changed)),
      stamps_(std::make_unique<Stamps>()) {}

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
    // An unchanged file is taken from the previous library: exactly the record a read would
    // give, the artwork copied as text from the previous file.
    if (previous_.cache) {
        const auto found = stamps_->previousByPath.constFind(QFile::decodeName(path));
        if (found != stamps_->previousByPath.constEnd()) {
            const MusicLibraryFile& entry = previous_.cache->files.at(*found);
            const FileStamp& stamp = stamps_->stamps[static_cast<std::size_t>(index)];
            const std::optional<QDateTime> modified = modificationDate(stamp.modified);
            const bool unchanged = entry.fileSize == stamp.size && modified &&
                                   entry.lastModified == *modified &&
                                   (!entry.duration || isPlausibleDuration(*entry.duration)) &&
                                   (!entry.artworkData || !entry.artworkData->readsAudioFile());
            if (unchanged) {
                scanned.file = entry;
                scanned.text.reserve(
                    cachetext::estimatedSize(entry.artworkData ? entry.artworkData->size() : 0));
                scanned.artwork = cachetext::appendFileText(scanned.text, entry);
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
        read.file.artworkData = ArtworkData::inAudioFile(path, pictureSize);
    scanned.file = std::move(read.file);
    scanned.logLines = std::move(read.logLines);
    return scanned;
}

void LibraryScanJob::run(QThreadPool& pool) {
    const QString& folder = settings_.folderPath;
    logLine(u"🔍 Scanning directory: "_s + folder);
    std::optional<AudioFileWalk> walk = walkAudioFiles(QFile::encodeName(folder), settings_.extensions);
    if (!walk) {
        logLine(u"❌ Failed to create enumerator for: "_s + folder);
        changed([](Report& report) { report.walkFailed = true; });
        return;
    }
    logLine(u"📁 Scanned "_s + QString::number(walk->distinctFolderNames) + u" subdirectories"_s);
    logLine(u"🎵 Found "_s + QString::number(walk->files.size()) + u" audio files"_s);
    files_ = walk->files;
    stamps_->stamps = std::move(walk->stamps);
    changed([this](Report& report) {
        report.walked = true;
        report.files = files_;
    });
    logLine(u"🎵 Found "_s + QString::number(files_.size()) + u" audio files (including subdirectories)"_s);

    if (previous_.cache) {
        const QList<MusicLibraryFile>& entries = previous_.cache->files;
        stamps_->previousByPath.reserve(entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            stamps_->previousByPath.insert(entries.at(i).filePath, i);
    }

    MusicLibraryCacheFileWriter writer(settings_.cachePath);
    const qsizetype count = files_.size();
    QList<MusicLibraryFile> records;
    records.reserve(count);
    struct Place {
        qint64 offset = -1;
        qint64 length = 0;
    };
    std::vector<Place> places(static_cast<std::size_t>(count));
    std::deque<QFuture<Scanned>> reading;
    qsizetype started = 0;
    qint64 copiedSinceRelease = 0;
    for (qsizetype index = 0; index < count; ++index) {
        while (started < count && started < index + readAhead) {
            const qsizetype next = started++;
            reading.push_back(QtConcurrent::run(&pool, [this, next] { return scanOne(next); }));
        }
        // A read not yet started is run here rather than waited for.
        Scanned scanned = reading.front().takeResult();
        reading.pop_front();
        for (const QString& line : std::as_const(scanned.logLines))
            logLine(line);
        const qint64 at = writer.append(scanned.text);
        if (at >= 0 && scanned.artwork.start >= 0)
            places[static_cast<std::size_t>(index)] = {at + scanned.artwork.start, scanned.artwork.length};
        copiedSinceRelease += scanned.text.size();
        scanned.text = QByteArray();
        records.append(std::move(scanned.file));
        changed([index](Report& report) { report.filesDone = index + 1; });
        if (previous_.file && copiedSinceRelease > releaseEvery) {
            // The previous file's text was read through its mapping: its pages go back.
            previous_.file->releasePages();
            copiedSinceRelease = 0;
        }
        if (abandoned_) {
            for (QFuture<Scanned>& pending : reading)
                pending.waitForFinished();
            return;
        }
    }

    const QDateTime lastScanned = QDateTime::currentDateTimeUtc();
    const std::shared_ptr<const files::MappedFile> written = writer.finish(folder, lastScanned, count);
    if (written) {
        // The new library's artwork is the new file's text from now on.
        for (qsizetype index = 0; index < count; ++index) {
            const Place& place = places[static_cast<std::size_t>(index)];
            if (place.offset >= 0)
                records[index].artworkData = ArtworkData::inCacheText(written, place.offset, place.length);
        }
    }
    auto cache = std::make_shared<const MusicLibraryCache>(
        MusicLibraryCache{folder, lastScanned, count, std::move(records)});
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
