#include "library/MusicLibraryScanner.h"

#include "library/AudioFileWalk.h"
#include "library/BackgroundTask.h"
#include "library/FileMetadataReader.h"
#include "library/MusicLibraryCacheWriter.h"
#include "library/UserPreferences.h"
#include "platform/async/GiveWay.h"
#include "platform/async/MainThread.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString cacheFileName = u"MusicLibraryCache.json"_s;
const QString legacyCacheKey = u"MusicLibraryCache"_s;

} // namespace

MusicLibraryScanner::MusicLibraryScanner(UserPreferences& preferences, settings::UserDefaults& defaults,
                                         QString applicationFolder, QObject* parent)
    : QObject(parent), preferences_(preferences), defaults_(defaults),
      applicationFolder_(std::move(applicationFolder)), supportedExtensions_{u"mp3"_s,  u"m4a"_s, u"wav"_s,
                                                                             u"aiff"_s, u"aif"_s, u"flac"_s,
                                                                             u"alac"_s},
      // One core stays free for the window.
      readThreads_(std::max(1, QThread::idealThreadCount() - 1)) {
    // Read before anything else looks at the library (whether a library exists decides what
    // the window shows first); the reader decodes the artwork on several cores.
    if (auto cache = readMusicLibraryCacheFile(cacheFileURL().toLocalFile())) {
        cache_ = std::move(*cache);
        // The matcher's index is not needed to show the window: built on a worker, waited
        // for only by a match asked for before it is done.
        indexBuilding_ = runInBackground(
            [snapshot = *cache_] { return std::make_shared<const matching::MatchIndex>(snapshot); });
    }
    removeLegacyCacheEntry();
}

MusicLibraryScanner::~MusicLibraryScanner() = default;

MusicLibraryScanner& MusicLibraryScanner::shared() {
    static auto* instance =
        new MusicLibraryScanner(UserPreferences::shared(), settings::UserDefaults::standard());
    return *instance;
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

void MusicLibraryScanner::setScanning(bool scanning) {
    isScanning_ = scanning;
    Q_EMIT isScanningChanged(scanning);
}

void MusicLibraryScanner::publishProgress() {
    Q_EMIT scanProgressChanged(scanProgress_);
}

void MusicLibraryScanner::setCache(MusicLibraryCache cache,
                                   std::shared_ptr<const matching::MatchIndex> index) {
    // Releasing a large library (its artwork above all) takes long enough to freeze the
    // window: the old one is released on a worker.
    auto previous = std::make_shared<
        std::pair<std::optional<MusicLibraryCache>, std::shared_ptr<const matching::MatchIndex>>>(
        std::move(cache_), std::move(matchIndex_));
    indexBuilding_ = {};
    cache_ = std::move(cache);
    matchIndex_ = std::move(index);
    runInBackground([previous] {
        previous->first.reset();
        previous->second.reset();
    });
    Q_EMIT cacheChanged();
}

QCoro::Task<void> MusicLibraryScanner::saveCache(std::shared_ptr<MusicLibraryCacheFileWriter> written) {
    if (!cache_)
        co_return;
    const MusicLibraryCache snapshot = *cache_;
    const QString path = cacheFileURL().toLocalFile();
    // Encoding and writing a large library take long enough to freeze the window: off the
    // main thread, on a copy (the records share their data with the cache). A scan has
    // written its files already; what is left is the end of the file and its commit.
    QFuture<std::shared_ptr<MusicLibraryCacheFileWriter>> saving =
        runInBackground([snapshot, path, file = std::move(written)]() mutable {
            if (!file) {
                file = std::make_shared<MusicLibraryCacheFileWriter>(path);
                for (const MusicLibraryFile& record : snapshot.files)
                    file->append(record);
            }
            file->finish(snapshot.libraryPath, snapshot.lastScanned, snapshot.totalFiles);
            return std::move(file);
        });
    std::shared_ptr<MusicLibraryCacheFileWriter> saved = co_await saving;
    saving = {}; // its copy would be released here, on the main thread
    // Releasing it frees the replaced file's space: nobody needs to wait for that.
    runInBackground([finished = std::move(saved)]() mutable { finished.reset(); });
}

QCoro::Task<std::optional<QByteArrayList>> MusicLibraryScanner::collectAudioFiles(QString folderPath) {
    logLine(u"🔍 Scanning directory: "_s + folderPath);
    // The walk is pure file-system work; on a worker the event loop keeps running.
    const QStringList extensions = supportedExtensions_;
    const QByteArray root = QFile::encodeName(folderPath);
    QFuture<std::optional<AudioFileWalk>> walking =
        runInBackground([root, extensions] { return walkAudioFiles(root, extensions); });
    const std::optional<AudioFileWalk> walk = co_await walking;
    if (!walk) {
        logLine(u"❌ Failed to create enumerator for: "_s + folderPath);
        co_return std::nullopt;
    }
    logLine(u"📁 Scanned "_s + QString::number(walk->distinctFolderNames) + u" subdirectories"_s);
    logLine(u"🎵 Found "_s + QString::number(walk->files.size()) + u" audio files"_s);
    co_return walk->files;
}

QCoro::Task<void> MusicLibraryScanner::scanLibrary(QString folderPath) {
    return scanLibraries(QStringList{std::move(folderPath)});
}

QCoro::Task<void> MusicLibraryScanner::scanLibraries(QStringList folderPaths) {
    if (isScanning_ || folderPaths.isEmpty())
        co_return;
    scanProgress_ = ScanProgress{};
    setScanning(true);
    publishProgress();

    // Every folder in the list's order; one that cannot be opened or walked is left out.
    QList<QUrl> accessed;
    QByteArrayList audioFiles;
    QSet<QByteArray> taken; // a file under two listed folders (one inside the other) counts once
    for (const QString& folderPath : std::as_const(folderPaths)) {
        logLine(u"🎵 Starting library scan at: "_s + folderPath);
        const QUrl folderUrl = QUrl::fromLocalFile(folderPath);
        if (!preferences_.startAccessingDirectory(folderUrl)) {
            logLine(u"❌ Failed to access directory: "_s + folderPath);
            continue;
        }
        const std::optional<QByteArrayList> found = co_await collectAudioFiles(folderPath);
        if (!found) {
            preferences_.stopAccessingDirectory(folderUrl);
            continue;
        }
        accessed.append(folderUrl);
        for (const QByteArray& file : *found) {
            if (!taken.contains(file)) {
                taken.insert(file);
                audioFiles.append(file);
            }
        }
        logLine(u"🎵 Found "_s + QString::number(found->size()) +
                u" audio files (including subdirectories)"_s);
    }
    if (accessed.isEmpty()) {
        // No folder could be opened or walked: the previous library, its file and the match
        // caches stay as they were.
        setScanning(false);
        co_return;
    }
    scanProgress_.totalFiles = audioFiles.size();
    publishProgress();

    QList<MusicLibraryFile> records;
    records.reserve(audioFiles.size());
    // The cache file is written while the files are read, so little is left to write when
    // the last one is; it replaces the old file only once the scan completes. Setting up
    // one pending result per file allocates enough to be felt in the window, and creating a
    // file can wait for the disk: both on a worker.
    struct Pipeline {
        std::shared_ptr<OrderedMetadataReader> reader;
        std::shared_ptr<MusicLibraryCacheFileWriter> cacheFile;
    };
    QFuture<Pipeline> starting =
        runInBackground([audioFiles, threads = readThreads_, path = cacheFileURL().toLocalFile()] {
            return Pipeline{std::make_shared<OrderedMetadataReader>(audioFiles, threads),
                            std::make_shared<MusicLibraryCacheFileWriter>(path)};
        });
    Pipeline pipeline = co_await starting;
    starting = {}; // the future holds a copy, which would outlive the release below
    std::shared_ptr<OrderedMetadataReader> reader = std::move(pipeline.reader);
    std::shared_ptr<MusicLibraryCacheFileWriter> cacheFile = std::move(pipeline.cacheFile);
    for (qsizetype index = 0; index < audioFiles.size(); ++index) {
        const QByteArray& path = audioFiles.at(index);
        scanProgress_.currentFile = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
        scanProgress_.filesScanned = index + 1;
        publishProgress();
        QFuture<FileReadResult> reading = reader->result(index);
        // The readers are usually ahead: a finished read is taken without a trip through
        // the event loop (the loop still gets its turn after every tenth file).
        FileReadResult result;
        if (reading.isFinished())
            result = reading.takeResult();
        else
            result = co_await reading;
        for (const QString& line : std::as_const(result.logLines))
            logLine(line);
        cacheFile->append(result.file);
        records.append(std::move(result.file));
        if (index % 10 == 0)
            co_await giveWay();
    }
    // Tens of thousands of finished reads take a moment to release: not on the main thread.
    runInBackground([finished = std::move(reader)]() mutable { finished.reset(); });

    // One library of every folder; the file names the first folder of the list, as it was given.
    auto cache = std::make_shared<MusicLibraryCache>(MusicLibraryCache{
        folderPaths.first(), QDateTime::currentDateTimeUtc(), records.size(), std::move(records)});
    // The matcher's index of a large library takes a while to build: off the main thread,
    // so the new library and its index are published together.
    QFuture<std::shared_ptr<const matching::MatchIndex>> indexing =
        runInBackground([cache] { return std::make_shared<const matching::MatchIndex>(*cache); });
    std::shared_ptr<const matching::MatchIndex> index = co_await indexing;
    setCache(std::move(*cache), std::move(index));
    co_await saveCache(std::move(cacheFile));
    scanProgress_.isComplete = true;
    publishProgress();
    setScanning(false);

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
    if (!cache_)
        return nullptr;
    if (!matchIndex_ && indexBuilding_.isValid())
        matchIndex_ = indexBuilding_.result();
    if (!matchIndex_)
        matchIndex_ = std::make_shared<const matching::MatchIndex>(*cache_);
    return matchIndex_;
}

} // namespace velmor
