#include "library/MusicLibraryScanner.h"

#include "library/LibraryScanJob.h"
#include "library/MusicLibraryCacheReader.h"
#include "library/StorageFailure.h"
#include "library/UserPreferences.h"
#include "platform/async/BackgroundPriority.h"
#include "platform/async/GiveWay.h"
#include "platform/async/MainThread.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/files/DamagedFile.h"
#include "platform/files/OpenFile.h"
#include "platform/instance/SharedInstance.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/tags/AudioFileExtensions.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString cacheFileName = u"MusicLibraryCache.json"_s;
const QString legacyCacheKey = u"MusicLibraryCache"_s;

} // namespace

// The cache file as read on a worker, with the matcher's index of what it held.
struct MusicLibraryScanner::Loaded {
    std::shared_ptr<const MusicLibraryCache> cache;
    std::shared_ptr<const matching::MatchIndex> index;
    std::shared_ptr<const files::OpenFile> file;
    bool damaged = false;
};

MusicLibraryScanner::MusicLibraryScanner(UserPreferences& preferences, settings::UserDefaults& defaults,
                                         QString applicationFolder, QObject* parent)
    : QObject(parent), preferences_(preferences), defaults_(defaults),
      applicationFolder_(std::move(applicationFolder)), supportedExtensions_(tags::audioFileExtensions()),
      // One core stays free for the window.
      readThreads_(std::max(1, QThread::idealThreadCount() - 1)) {
    pool_.setMaxThreadCount(readThreads_ + 1);
    // A large library's file takes seconds to read: on a worker, while the window is up.
    // Until it is read the library counts as loading (isLoadingCache), not as absent.
    loading_ = std::make_unique<QFutureWatcher<std::shared_ptr<Loaded>>>();
    connect(loading_.get(), &QFutureWatcherBase::finished, this, &MusicLibraryScanner::cacheRead);
    loading_->setFuture(QtConcurrent::run(&pool_, [path = cacheFileURL().toLocalFile(), pool = &pool_] {
        lowerThreadPriority();
        auto loaded = std::make_shared<Loaded>();
        MusicLibraryCacheReading reading = readMusicLibraryCacheFile(path, pool);
        loaded->damaged = reading.damaged;
        // A damaged file is never written over: it goes aside, and a scan rebuilds the library.
        if (reading.damaged)
            files::moveAsideDamaged(path, reading.fault);
        if (reading.cache) {
            loaded->cache = std::make_shared<const MusicLibraryCache>(std::move(*reading.cache));
            loaded->index = std::make_shared<const matching::MatchIndex>(*loaded->cache);
            loaded->file = std::move(reading.file);
        }
        return loaded;
    }));
    removeLegacyCacheEntry();
}

MusicLibraryScanner::~MusicLibraryScanner() {
    if (job_)
        job_->abandon();
    loading_.reset();
    pool_.waitForDone();
}

MusicLibraryScanner& MusicLibraryScanner::shared() {
    return SharedInstance<MusicLibraryScanner>::get(u"MusicLibraryScanner");
}

QUrl MusicLibraryScanner::cacheFileURL() const {
    QString folder;
    if (applicationFolder_.isEmpty()) {
        folder = files::ensureApplicationFolder();
    } else {
        folder = applicationFolder_;
        QDir().mkpath(folder);
    }
    return QUrl::fromLocalFile(folder + u'/' + cacheFileName);
}

void MusicLibraryScanner::removeLegacyCacheEntry() {
    if (!defaults_.data(legacyCacheKey))
        return;
    logLine(u"🔄 Migrating music library cache from UserDefaults to file storage..."_s);
    defaults_.remove(legacyCacheKey);
    logLine(u"✅ Removed oversized cache from UserDefaults"_s);
    logLine(u"ℹ️  Music library will be rescanned on next use"_s);
}

void MusicLibraryScanner::cacheRead() {
    // Taken out of the future, so that the future holds no copy of the library.
    const std::shared_ptr<Loaded> loaded = loading_->future().takeResult();
    if (loaded->cache)
        setCache(loaded->cache, loaded->index, loaded->file);
    isLoadingCache_ = false;
    Q_EMIT isLoadingCacheChanged(false);
    if (loaded->damaged)
        setCacheUnreadable(true);
    cacheLoaded_.resumeAll();
    if (!loaded->damaged)
        return;
    // The library is rebuilt as the DJ's rescan builds it: from every folder of the DJ's.
    QCoro::Task<void> rescan = scanMusicDirectories();
    Q_UNUSED(rescan); // runs to its end by itself
}

QCoro::Task<void> MusicLibraryScanner::whenCacheLoaded() {
    while (isLoadingCache_)
        co_await cacheLoaded_.wait();
}

void MusicLibraryScanner::setScanning(bool scanning) {
    isScanning_ = scanning;
    Q_EMIT isScanningChanged(scanning);
}

void MusicLibraryScanner::setCacheUnreadable(bool unreadable) {
    if (cacheUnreadable_ == unreadable)
        return;
    cacheUnreadable_ = unreadable;
    Q_EMIT cacheUnreadableChanged(unreadable);
}

void MusicLibraryScanner::publishProgress() {
    Q_EMIT scanProgressChanged(scanProgress_);
}

void MusicLibraryScanner::setFilesFound(bool collecting, qint64 found) {
    if (collecting == isCollectingFiles_ && found == filesFound_)
        return;
    isCollectingFiles_ = collecting;
    filesFound_ = found;
    Q_EMIT filesFoundChanged(found);
}

void MusicLibraryScanner::setScanProblem(std::optional<ScanProblem> problem) {
    if (!problem && !scanProblem_)
        return;
    scanProblem_ = std::move(problem);
    Q_EMIT scanProblemChanged();
}

void MusicLibraryScanner::setCache(std::shared_ptr<const MusicLibraryCache> cache,
                                   std::shared_ptr<const matching::MatchIndex> index,
                                   std::shared_ptr<const files::OpenFile> file) {
    // The previous library is still held by the scan that replaces it, which frees it.
    cache_ = std::move(cache);
    matchIndex_ = std::move(index);
    cacheFile_ = std::move(file);
    Q_EMIT cacheChanged();
}

QString MusicLibraryScanner::accessFailure(const QString& folderPath) {
    return u"Failed to access directory: "_s + folderPath;
}

QString MusicLibraryScanner::filesFoundText(qint64 found) {
    return found > 0 ? u"Finding music files\u2026 "_s + QString::number(found) + u" found"_s
                     : u"Finding music files\u2026"_s;
}

QCoro::Task<void> MusicLibraryScanner::scanLibrary(QString folderPath) {
    return scanLibraries(QStringList{std::move(folderPath)});
}

QCoro::Task<void> MusicLibraryScanner::scanMusicDirectories() {
    QStringList folders;
    for (const QUrl& folder : preferences_.musicDirectories())
        folders.append(UserPreferences::folderPath(folder));
    return scanLibraries(std::move(folders));
}

QCoro::Task<void> MusicLibraryScanner::scanLibraries(QStringList folderPaths) {
    if (isScanning_ || folderPaths.isEmpty())
        co_return;
    scanProgress_ = ScanProgress{};
    inaccessibleFolders_.clear();
    setScanProblem(std::nullopt);
    setScanning(true);
    publishProgress();

    // Every folder in the list's order; one that cannot be opened is left out, unless its
    // storage failed (a share that stopped answering): then nothing is scanned.
    QList<QUrl> accessed;
    QStringList accessedPaths;
    std::optional<ScanProblem> failed;
    for (const QString& folderPath : std::as_const(folderPaths)) {
        logLine(u"🎵 Starting library scan at: "_s + folderPath);
        const QUrl folderUrl = QUrl::fromLocalFile(folderPath);
        if (!preferences_.startAccessingDirectory(folderUrl)) {
            logLine(u"❌ "_s + accessFailure(folderPath));
            inaccessibleFolders_.append(folderPath);
            // Why it could not be opened: a share that stops answering is no folder gone.
            struct stat info {};
            const QByteArray nativePath = QFile::encodeName(folderPath);
            const int error = ::stat(nativePath.constData(), &info) == 0 ? 0 : errno;
            if (!failed && isStorageError(error)) {
                const StorageFailure failure{nativePath, error};
                failed = ScanProblem{ScanProblem::Kind::storageFailed, folderPath, failure.reason(), false,
                                     cache_ != nullptr};
                logLine(failed->stopLine(failure.description()));
            }
            continue;
        }
        accessed.append(folderUrl);
        accessedPaths.append(folderPath);
    }
    const auto stopAccessing = [this, &accessed] {
        for (const QUrl& folderUrl : std::as_const(accessed))
            preferences_.stopAccessingDirectory(folderUrl);
    };
    if (accessed.isEmpty() || failed) {
        // No folder could be opened, or one's storage failed: the previous library, its file
        // and the match caches stay as they were.
        stopAccessing();
        setScanProblem(std::move(failed));
        setScanning(false);
        co_return;
    }
    // The scan takes over the unchanged files of the library the cache file holds, unless
    // that file was damaged: then it holds what could be salvaged, and every file is read.
    if (isLoadingCache_) {
        QCoro::Task<void> loaded = whenCacheLoaded();
        co_await loaded;
    }

    pool_.setMaxThreadCount(readThreads_ + 1); // the job's own thread and its readers
    auto job = std::make_shared<LibraryScanJob>(
        // One library of every folder that could be opened, named after the first one scanned.
        LibraryScanJob::Settings{accessedPaths, supportedExtensions_, cacheFileURL().toLocalFile(),
                                 readThreads_},
        LibraryScanJob::Previous{cache_, matchIndex_, cacheFile_, cacheUnreadable_}, [this] {
            QMetaObject::invokeMethod(
                this, [this] { jobChanged_.resumeAll(); }, Qt::QueuedConnection);
        });
    job_ = job;
    QFuture<void> running = QtConcurrent::run(&pool_, [job, pool = &pool_] { job->run(*pool); });
    Q_UNUSED(running); // followed through the job's report

    // Follows the job: the files found while it walks, then the progress of each file before
    // its record is taken (the job is usually ahead), a turn for the event loop after every
    // tenth file.
    LibraryScanJob::Report report;
    qsizetype published = 0;
    bool counted = false;
    setFilesFound(true, 0);
    while (true) {
        report = job->report();
        if (report.walkFailed || report.stopped) {
            // No folder could be walked, or the scan met what makes its reading no library:
            // it ends like missing access, the library as it was.
            job_.reset();
            setFilesFound(false, filesFound_);
            setScanProblem(report.stopped);
            setScanning(false);
            stopAccessing();
            co_return;
        }
        if (!counted)
            setFilesFound(!report.walked, report.walked ? report.files.size() : report.found);
        if (report.walked && !counted) {
            counted = true;
            scanProgress_.totalFiles = report.files.size();
            publishProgress();
        }
        bool moved = false;
        while (published < report.files.size() && published <= report.filesDone) {
            const QByteArray& path = report.files.at(published);
            scanProgress_.currentFile = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
            scanProgress_.filesScanned = published + 1;
            publishProgress();
            moved = true;
            if (published++ % 10 == 0)
                co_await giveWay();
        }
        if (report.finished && published == report.files.size())
            break;
        if (!moved)
            co_await jobChanged_.wait();
    }

    // The new library and its index in one step; the job then saves the new file and
    // frees the previous library.
    setCache(report.cache, report.index, report.cacheFile);
    report = {};
    job->librarySwapped();
    while (!(report = job->report()).saved)
        co_await jobChanged_.wait();
    if (!report.saveError.isEmpty()) {
        // In use, but not kept: the next start finds the library saved before.
        setScanProblem(ScanProblem{ScanProblem::Kind::notSaved, {}, report.saveError, false, false});
    }
    report = {};
    job_.reset();
    job.reset();
    scanProgress_.isComplete = true;
    publishProgress();
    setScanning(false);
    setCacheUnreadable(false);

    if (scanCompleted_) {
        QCoro::Task<void> clearing = scanCompleted_();
        co_await clearing;
    }
    logLine(u"✅ Scan complete: "_s + QString::number(cache_ ? cache_->files.size() : 0) + u" files cached"_s);

    // Ends the folders' access in a later job of the main thread, once the scanner is idle.
    QPointer<UserPreferences> preferences(&preferences_);
    postToMainThread([preferences, accessed] {
        for (const QUrl& folderUrl : accessed) {
            if (preferences)
                preferences->stopAccessingDirectory(folderUrl);
        }
    });
}

QList<MusicLibraryFile> MusicLibraryScanner::findMatches(const RequestItem& request, qsizetype limit,
                                                         bool cleanOnly) const {
    const std::shared_ptr<const matching::MatchIndex> index = matchIndex();
    if (!index)
        return {};
    return index->findMatches(*cache_, request.title, request.artist, limit, cleanOnly);
}

std::shared_ptr<const matching::MatchIndex> MusicLibraryScanner::matchIndex() const {
    return cache_ ? matchIndex_ : nullptr;
}

} // namespace velmor
