#include "library/LibraryScanJob.h"

#include "library/FileMetadataReader.h"
#include "library/MusicLibraryCacheFileWriter.h"
#include "library/MusicLibraryCacheText.h"
#include "library/VisiblePath.h"
#include "platform/async/BackgroundPriority.h"
#include "platform/files/OpenFile.h"
#include "platform/log/Log.h"

#include <QFile>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <numeric>
#include <sys/stat.h>
#include <time.h>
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

// Returns once the clock the file system stamps its changes with, which lags the precise one
// by up to a tick, has reached `date`; at most a second, should the system's clock be set back.
void waitForFileClockToReach(const QDateTime& date) {
    const qint64 wanted = date.toMSecsSinceEpoch();
    for (int waited = 0; waited < 1000; ++waited) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 >= wanted)
            return;
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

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

bool LibraryScanJob::stopsScan(const QByteArray& path, int error) {
    if (isStorageError(error)) {
        const StorageFailure failure{path, error};
        ScanProblem problem;
        problem.reason = failure.reason();
        problem.folderPath = folderOf(path);
        stop(std::move(problem), failure.description());
        return true;
    }
    if (error != ENOENT && error != ENOTDIR)
        return false;
    // A file removed while the scan runs is the DJ's doing, unless its whole music folder went
    // away with it (a drive pulled out, a share unmounted).
    const auto gone = std::find_if(walked_.cbegin(), walked_.cend(), [](const WalkedFolder& folder) {
        return folderChange(folder.nativePath, folder.identity) != 0;
    });
    if (gone == walked_.cend())
        return false;
    stopFolderGone(gone->path);
    return true;
}

void LibraryScanJob::stopFolderGone(const QString& folder) {
    ScanProblem problem;
    problem.folderGone = true;
    problem.folderPath = folder;
    stop(std::move(problem), u"the folder went away: "_s + folder);
}

void LibraryScanJob::stop(ScanProblem problem, const QString& why) {
    std::lock_guard lock(stopMutex_);
    if (stop_)
        return;
    problem.libraryKept = previous_.cache != nullptr;
    logLine(problem.stopLine(why));
    stop_ = std::move(problem);
    stopping_ = true;
}

bool LibraryScanJob::reportStop() {
    if (!stopping_)
        return false;
    std::lock_guard lock(stopMutex_);
    changed([this](Report& report) { report.stopped = stop_; });
    return true;
}

QString LibraryScanJob::folderOf(const QByteArray& path) const {
    for (const WalkedFolder& folder : walked_) {
        const QByteArray& root = folder.nativePath;
        if (path == root || path.startsWith(root.endsWith('/') ? root : QByteArray(root + '/')))
            return folder.path;
    }
    return QFile::decodeName(path);
}

LibraryScanJob::Scanned LibraryScanJob::takeOver(const MusicLibraryFile& entry) const {
    Scanned scanned;
    scanned.text = state_->takeBuffer();
    scanned.file = entry;
    // Artwork text that lies in a cache file is copied from there by the writer, through the
    // system; its reading from the disk starts now.
    scanned.copied = entry.artworkData ? entry.artworkData->cacheText() : std::nullopt;
    if (scanned.copied)
        scanned.copied->file->willNeed(scanned.copied->offset, scanned.copied->length);
    scanned.artwork = cachetext::appendFileText(scanned.text, entry, std::nullopt,
                                                scanned.copied ? cachetext::ArtworkText::gap
                                                               : cachetext::ArtworkText::written);
    return scanned;
}

LibraryScanJob::Scanned LibraryScanJob::readFile(qsizetype index) {
    const QByteArray& path = files_.at(index);
    Scanned scanned;
    FileReadResult read = readFileMetadata(path);
    // What a failing storage gave is not the file's record: the scan stops instead.
    if (stopsScan(path, read.error))
        return scanned;
    scanned.text = state_->takeBuffer();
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

LibraryScanJob::Scanned LibraryScanJob::scanOne(qsizetype index) {
    // An unchanged file is taken from the previous library: exactly the record a read would
    // give, the artwork copied as text from the previous file. A salvaged library has no
    // entries to look up. Size and modification time alone can be fooled (tag editors keep
    // the file's time on request); the change time cannot be set back, so a file changed
    // since the previous library was made is read again.
    if (previous_.cache) {
        const auto found = state_->previousByPath.constFind(QFile::decodeName(files_.at(index)));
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
                Scanned scanned = takeOver(entry);
                if (entry.artworkData)
                    scanned.logLines.append(artworkLine(entry.title, entry.artworkData->size()));
                return scanned;
            }
        }
    }
    return readFile(index);
}

// One writing of the cache file: the writer, the records in scan order and what was written.
struct LibraryScanJob::Pass {
    std::unique_ptr<MusicLibraryCacheFileWriter> writer;
    QList<MusicLibraryFile> records;
    QDateTime lastScanned;
    std::shared_ptr<const files::OpenFile> written; // the whole new file; none when it was not written
    bool ended = false;                             // abandoned or stopped: nothing more to do
};

LibraryScanJob::Pass LibraryScanJob::writeFiles(QThreadPool& pool,
                                                const std::function<Scanned(qsizetype)>& produce,
                                                bool firstPass, std::optional<QDateTime> dated) {
    Pass pass;
    pass.writer = std::make_unique<MusicLibraryCacheFileWriter>(settings_.cachePath);
    MusicLibraryCacheFileWriter& writer = *pass.writer;
    const qsizetype count = files_.size();
    QList<MusicLibraryFile>& records = pass.records;
    records.reserve(count);
    struct Place {
        qint64 offset = -1;
        qint64 length = 0;
        qsizetype size = 0; // of the image
    };
    std::vector<Place> places(static_cast<std::size_t>(count));
    std::deque<QFuture<Scanned>> reading;
    const auto end = [&] {
        for (QFuture<Scanned>& pending : reading)
            pending.waitForFinished();
        pass.ended = true;
        return std::move(pass);
    };
    qsizetype started = 0;
    for (qsizetype index = 0; index < count; ++index) {
        while (started < count &&
               (started <= index || (started < index + maxReadAhead && state_->textAhead < maxTextAhead))) {
            const qsizetype next = started++;
            reading.push_back(QtConcurrent::run(&pool, [this, next, &produce] {
                lowerThreadPriority();
                // Once the scan is to stop, the files still waiting are not read.
                if (stopping_ || abandoned_)
                    return Scanned();
                Scanned scanned = produce(next);
                state_->textAhead += scanned.aheadSize();
                return scanned;
            }));
        }
        // A read not yet started is run here rather than waited for.
        Scanned scanned = reading.front().takeResult();
        reading.pop_front();
        if (stopping_ || abandoned_)
            return end();
        if (firstPass) {
            for (const QString& line : std::as_const(scanned.logLines))
                logLine(line);
        }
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
        if (firstPass)
            changed([index](Report& report) { report.filesDone = index + 1; });
    }
    pass.lastScanned = dated ? *dated : QDateTime::currentDateTimeUtc();
    pass.written = writer.finish(libraryPath_, pass.lastScanned, count);
    if (pass.written) {
        // The new library's artwork is the new file's text from now on.
        for (qsizetype index = 0; index < count; ++index) {
            const Place& place = places[static_cast<std::size_t>(index)];
            if (place.offset >= 0)
                records[index].artworkData =
                    ArtworkData::inCacheText(pass.written, place.offset, place.length, place.size);
        }
    }
    return pass;
}

std::vector<char> LibraryScanJob::changedSince(QThreadPool& pool, const timespec& since,
                                               const QList<MusicLibraryFile>& records) {
    const qsizetype count = files_.size();
    std::vector<char> changed(static_cast<std::size_t>(count), 0);
    QList<qsizetype> indexes(count);
    std::iota(indexes.begin(), indexes.end(), 0);
    QtConcurrent::blockingMap(&pool, indexes, [&](qsizetype index) {
        if (stopping_ || abandoned_)
            return;
        const QByteArray& path = files_.at(index);
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            // A file removed since it was read keeps its record until the next scan.
            stopsScan(path, errno);
            return;
        }
        const MusicLibraryFile& record = records.at(index);
        const timespec& at = info.st_ctim;
        const bool after =
            at.tv_sec > since.tv_sec || (at.tv_sec == since.tv_sec && at.tv_nsec >= since.tv_nsec);
        changed[static_cast<std::size_t>(index)] =
            after || record.fileSize != static_cast<qint64>(info.st_size) ||
            record.lastModified != fileDate(info.st_mtim).value_or(QDateTime());
    });
    return changed;
}

void LibraryScanJob::run(QThreadPool& pool) {
    lowerThreadPriority();
    // The clock the file system stamps its changes with, which can lag the precise one: a file
    // changed from now on has a change time at or after this.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started_);
    // Every folder in the list's order; one that cannot be walked is left out, and a file
    // under two listed folders (one inside the other) counts once.
    QSet<QByteArray> taken;
    for (const QString& folder : std::as_const(settings_.folderPaths)) {
        logLine(u"🔍 Scanning directory: "_s + folder);
        const qsizetype before = files_.size();
        const QByteArray nativeFolder = QFile::encodeName(folder);
        std::optional<AudioFileWalk> walk =
            walkAudioFiles(nativeFolder, settings_.extensions, [this, before](qsizetype found) {
                changed([found = before + found](Report& report) { report.found = found; });
            });
        if (!walk) {
            logLine(u"❌ Failed to create enumerator for: "_s + folder);
            continue;
        }
        if (walk->storageFailure) {
            walked_.push_back({folder, nativeFolder, walk->root});
            const StorageFailure& failure = *walk->storageFailure;
            // Not the storage's error: the folder itself went away while it was walked.
            if (isStorageError(failure.error))
                stopsScan(failure.path, failure.error);
            else
                stopFolderGone(folder);
            reportStop();
            return;
        }
        if (walked_.empty())
            libraryPath_ = folder;
        walked_.push_back({folder, nativeFolder, walk->root});
        for (const QByteArray& file : std::as_const(walk->notUtf8))
            logLine(u"⚠️ Passed over a file whose name is not UTF-8: "_s + visiblePath(file));
        logLine(u"📁 Scanned "_s + QString::number(walk->distinctFolderNames) + u" subdirectories"_s);
        logLine(u"🎵 Found "_s + QString::number(walk->files.size()) + u" audio files"_s);
        // No audio file at all where the previous library had some: the drive or share is not
        // there (its empty mount folder is). The DJ who emptied the folder removes it instead.
        if (walk->files.isEmpty() && walk->notUtf8.isEmpty() && previousHeldFilesOf(folder)) {
            ScanProblem problem;
            problem.kind = ScanProblem::Kind::folderEmpty;
            problem.folderPath = folder;
            stop(std::move(problem),
                 u"no audio files found in "_s + folder + u", of which the library holds some"_s);
            reportStop();
            return;
        }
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
    if (walked_.empty()) {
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

    Pass pass = writeFiles(
        pool, [this](qsizetype index) { return scanOne(index); }, true);
    if (pass.ended) {
        reportStop();
        return;
    }
    // A file changed since the scan started may have been read before the change (a tag editor
    // that keeps the file's time, at work while the scan runs): as the library is dated when
    // the scan ends, a later scan would trust its old record. Such files are read again, the
    // others taken over as they were read, under the same date. The look waits until the file
    // system's clock has passed that date, so that a file changed after its look is dated later
    // and read at the next scan.
    if (pass.written)
        waitForFileClockToReach(pass.lastScanned);
    const std::vector<char> changedFiles =
        pass.written ? changedSince(pool, started_, pass.records) : std::vector<char>();
    if (reportStop() || abandoned_)
        return;
    if (std::find(changedFiles.cbegin(), changedFiles.cend(), 1) != changedFiles.cend()) {
        const Pass read = std::move(pass);
        pass = writeFiles(
            pool,
            [this, &read, &changedFiles](qsizetype index) {
                return changedFiles[static_cast<std::size_t>(index)] ? readFile(index)
                                                                     : takeOver(read.records.at(index));
            },
            false, read.lastScanned);
        if (pass.ended) {
            reportStop();
            return;
        }
    }
    const qsizetype count = files_.size();
    const QDateTime lastScanned = pass.lastScanned;
    const std::shared_ptr<const files::OpenFile> written = pass.written;
    auto cache = std::make_shared<const MusicLibraryCache>(
        MusicLibraryCache{libraryPath_, lastScanned, count, std::move(pass.records)});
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
    const files::WriteResult saving = pass.writer->commit();
    const QString saveError = saving ? QString() : saving.error;
    if (!saving)
        logLine(u"❌ Failed to save the music library: "_s + saveError + u" ("_s + settings_.cachePath + u')');
    changed([&saveError](Report& report) {
        report.saved = true;
        report.saveError = saveError;
    });
    // The previous library is freed here, on the job's thread, now that nobody on the main
    // thread refers to it any more.
    previous_ = {};
}

bool LibraryScanJob::previousHeldFilesOf(const QString& folder) const {
    if (!previous_.cache)
        return false;
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    return std::any_of(previous_.cache->files.cbegin(), previous_.cache->files.cend(),
                       [&root](const MusicLibraryFile& file) { return file.filePath.startsWith(root); });
}

} // namespace velmor
