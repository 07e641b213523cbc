#pragma once

#include "backend/RequestItem.h"
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryFile.h"
#include "library/ScanProgress.h"
#include "library/SongMatcher.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

class MusicLibraryCacheFileWriter;
class UserPreferences;
namespace settings {
class UserDefaults;
}

// The DJ's music library: scans its music folders and everything below them, reads every audio
// file's tags into the library cache, keeps it in "MusicLibraryCache.json" in the
// application folder, and ranks the library's files for a request (findMatches). The
// library holds the files of the last completed scan. Main thread only; heavy reading,
// encoding and writing happen on worker threads while the scan awaits them, so the event
// loop stays free.
class MusicLibraryScanner : public QObject {
    Q_OBJECT
public:
    // What a completed scan awaits before it logs its completion; the application wires
    // it to emptying the match caches.
    using ScanCompletedHandler = std::function<QCoro::Task<void>()>;

    // A scanner on the given preferences and defaults. applicationFolder empty: the
    // application folder of the platform layer, worked out afresh for every read and
    // write. Reads the cache file and removes the legacy defaults entry.
    MusicLibraryScanner(UserPreferences& preferences, settings::UserDefaults& defaults,
                        QString applicationFolder = {}, QObject* parent = nullptr);
    ~MusicLibraryScanner() override;

    // The process-wide scanner on the shared preferences and standard defaults.
    static MusicLibraryScanner& shared();

    bool isScanning() const { return isScanning_; }
    const ScanProgress& scanProgress() const { return scanProgress_; }
    const std::optional<MusicLibraryCache>& cache() const { return cache_; }
    const QStringList& supportedExtensions() const { return supportedExtensions_; }

    void setScanCompletedHandler(ScanCompletedHandler handler) { scanCompleted_ = std::move(handler); }
    // Worker threads that read tags (default: one per core but one); 1 reads one file at a time.
    void setReadThreadCount(int threads) { readThreads_ = std::max(1, threads); }

    // Scans the folder and replaces the library; returns at once when a scan is running.
    QCoro::Task<void> scanLibrary(QString folderPath);
    // One scan of several folders into one library, their files in the list's order (each
    // file once): the progress counts all of them, the library names the first folder. A
    // folder that cannot be opened or walked is left out; when none can be, the library
    // stays as it was. Returns at once when a scan is running.
    QCoro::Task<void> scanLibraries(QStringList folderPaths);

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

private:
    void setScanning(bool scanning);
    void setCache(MusicLibraryCache cache, std::shared_ptr<const matching::MatchIndex> index);
    void publishProgress();
    // Writes the cache file; `written` is the file a scan has filled with the cache's files.
    QCoro::Task<void> saveCache(std::shared_ptr<MusicLibraryCacheFileWriter> written = {});
    void removeLegacyCacheEntry();
    QCoro::Task<std::optional<QByteArrayList>> collectAudioFiles(QString folderPath);

    UserPreferences& preferences_;
    settings::UserDefaults& defaults_;
    QString applicationFolder_;
    bool isScanning_ = false;
    ScanProgress scanProgress_;
    std::optional<MusicLibraryCache> cache_;
    QStringList supportedExtensions_;
    ScanCompletedHandler scanCompleted_;
    int readThreads_;
    // The matcher's precomputed view of cache_, built with it.
    mutable std::shared_ptr<const matching::MatchIndex> matchIndex_;
    // The index of the library read at start-up while a worker builds it.
    QFuture<std::shared_ptr<const matching::MatchIndex>> indexBuilding_;
};

} // namespace velmor
