#pragma once

#include "backend/RequestItem.h"
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryFile.h"
#include "library/ScanProblem.h"
#include "library/ScanProgress.h"
#include "library/SongMatcher.h"
#include "platform/async/WaitingCoroutines.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

class LibraryScanJob;
class UserPreferences;
namespace files {
class OpenFile;
}
namespace settings {
class UserDefaults;
}

// The DJ's music library: scans its music folders and everything below them, reads every audio
// file's tags into the library cache, keeps it in "MusicLibraryCache.json" in the
// application folder, and ranks the library's files for a request (findMatches). The
// library holds the files of the last completed scan. Main thread only: the reading of
// the cache file and each scan run as one job on the scanner's own pool of workers, and
// the main thread only follows them and puts their result in place, so the event loop
// stays free at any library size.
class MusicLibraryScanner : public QObject {
    Q_OBJECT
public:
    // What a completed scan awaits before it logs its completion; the application wires
    // it to emptying the match caches.
    using ScanCompletedHandler = std::function<QCoro::Task<void>()>;

    // A scanner on the given preferences and defaults. applicationFolder empty: the
    // application folder of the platform layer, worked out afresh for every read and
    // write. Starts reading the cache file on a worker and removes the legacy defaults
    // entry.
    MusicLibraryScanner(UserPreferences& preferences, settings::UserDefaults& defaults,
                        QString applicationFolder = {}, QObject* parent = nullptr);
    ~MusicLibraryScanner() override;

    // The process-wide scanner (on the shared preferences and the standard defaults): the
    // one the application's composition root built.
    static MusicLibraryScanner& shared();

    bool isScanning() const { return isScanning_; }
    const ScanProgress& scanProgress() const { return scanProgress_; }
    // While a scan walks its folders, before it knows how many audio files there are: it
    // has found filesFound() so far. Both change with filesFoundChanged.
    bool isCollectingFiles() const { return isCollectingFiles_; }
    qint64 filesFound() const { return filesFound_; }
    // Why the last scan left the library as it was (the storage failed, or a folder of the
    // library was found empty), or that the library it made could not be saved; none when it
    // completed and was saved, or ended for want of access alone (inaccessibleFolders).
    // Cleared when a scan starts.
    const std::optional<ScanProblem>& scanProblem() const { return scanProblem_; }
    // The folders the last scan could not open, in its list's order (the scan left them out).
    const QStringList& inaccessibleFolders() const { return inaccessibleFolders_; }
    // The scanner's words for a folder it could not open, as its log gives them.
    static QString accessFailure(const QString& folderPath);
    // What a scan shows while it walks its folders, having found `found` audio files.
    static QString filesFoundText(qint64 found);
    // The library; copies of it (and of its records) may be kept as long as wanted.
    const std::shared_ptr<const MusicLibraryCache>& cache() const { return cache_; }
    const QStringList& supportedExtensions() const { return supportedExtensions_; }

    // True from the scanner's creation until its cache file has been read: until then an
    // absent cache does not mean there is no library.
    bool isLoadingCache() const { return isLoadingCache_; }
    // Returns once the cache file has been read.
    QCoro::Task<void> whenCacheLoaded();
    // The cache file could not be read (it was moved aside) and the library needs a scan:
    // from then until a scan completes. What could be read of it is the library meanwhile.
    bool cacheUnreadable() const { return cacheUnreadable_; }

    void setScanCompletedHandler(ScanCompletedHandler handler) { scanCompleted_ = std::move(handler); }
    // Worker threads that read tags (default: one per core but one); 1 reads one file at a time.
    void setReadThreadCount(int threads) { readThreads_ = std::max(1, threads); }

    // Scans the folder and replaces the library; returns at once when a scan is running.
    QCoro::Task<void> scanLibrary(QString folderPath);
    // One scan of several folders into one library, their files in the list's order (each
    // file once): the progress counts all of them, the library names the first folder
    // scanned. A folder that cannot be opened or walked is left out; when none can be, the
    // library stays as it was. Returns at once when a scan is running.
    QCoro::Task<void> scanLibraries(QStringList folderPaths);
    // scanLibraries over the DJ's music folders, in their order: the rescan of the
    // preferences, and the rebuild of a library whose cache file could not be read.
    QCoro::Task<void> scanMusicDirectories();

    // At most limit library files ranked for the request's title and artist, best first;
    // empty without a library. limit must not be negative.
    QList<MusicLibraryFile> findMatches(const RequestItem& request, qsizetype limit, bool cleanOnly) const;
    // The matcher's precomputed view of the current library, none without one: for
    // matching many requests on worker threads (with a copy of cache()), with the same
    // answers as findMatches. The index never changes; a new library gets a new one.
    std::shared_ptr<const matching::MatchIndex> matchIndex() const;

    // The matcher's rules, one by one.
    static QString normalizeForMatching(const QString& text) { return matching::normalizeForMatching(text); }
    static bool isCleanVersion(const MusicLibraryFile& file) { return matching::isCleanVersion(file); }
    static bool isExplicitVersion(const MusicLibraryFile& file) { return matching::isExplicitVersion(file); }
    static double similarity(const QString& a, const QString& b, double threshold) {
        return matching::similarity(a, b, threshold);
    }
    static qsizetype levenshteinDistance(const QString& a, const QString& b, qsizetype bound) {
        return matching::levenshteinDistance(a, b, bound);
    }
    static void sortCandidates(QList<matching::MatchCandidate>& candidates, bool cleanOnly) {
        matching::sortCandidates(candidates, cleanOnly);
    }

    // Where the cache file lives (its folder is created on every call).
    QUrl cacheFileURL() const;

Q_SIGNALS:
    void isScanningChanged(bool scanning);
    void scanProgressChanged(const velmor::ScanProgress& progress);
    void cacheChanged();
    void isLoadingCacheChanged(bool loading);
    void cacheUnreadableChanged(bool unreadable);
    void scanProblemChanged();
    void filesFoundChanged(qint64 found);

private:
    struct Loaded;
    void cacheRead();
    void setScanning(bool scanning);
    void setCacheUnreadable(bool unreadable);
    void setCache(std::shared_ptr<const MusicLibraryCache> cache,
                  std::shared_ptr<const matching::MatchIndex> index,
                  std::shared_ptr<const files::OpenFile> file);
    void publishProgress();
    void setFilesFound(bool collecting, qint64 found);
    void setScanProblem(std::optional<ScanProblem> problem);
    void removeLegacyCacheEntry();

    UserPreferences& preferences_;
    settings::UserDefaults& defaults_;
    QString applicationFolder_;
    bool isScanning_ = false;
    ScanProgress scanProgress_;
    bool isCollectingFiles_ = false;
    qint64 filesFound_ = 0;
    std::optional<ScanProblem> scanProblem_;
    QStringList inaccessibleFolders_;
    std::shared_ptr<const MusicLibraryCache> cache_;
    // The matcher's precomputed view of cache_, built with it.
    std::shared_ptr<const matching::MatchIndex> matchIndex_;
    // The cache file the library's artwork lies in.
    std::shared_ptr<const files::OpenFile> cacheFile_;
    bool isLoadingCache_ = true;
    bool cacheUnreadable_ = false;
    QStringList supportedExtensions_;
    ScanCompletedHandler scanCompleted_;
    int readThreads_;
    // The workers of the scans and of the cache file's reading, and nothing else.
    QThreadPool pool_;
    std::shared_ptr<LibraryScanJob> job_;
    WaitingCoroutines jobChanged_;  // the running scan, for its job's next report
    WaitingCoroutines cacheLoaded_; // whoever waits for the cache file to be read
    std::unique_ptr<QFutureWatcher<std::shared_ptr<Loaded>>> loading_;
};

} // namespace velmor
