#pragma once

#include "library/AudioFileWalk.h"
#include "library/MusicLibraryCache.h"
#include "library/ScanProblem.h"
#include "library/SongMatcher.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <vector>

class QThreadPool;

namespace velmor {

namespace files {
class OpenFile;
}
class MusicLibraryCacheFileWriter;

// One library scan as one job on a worker: it walks the folders, reads the files' tags on
// the pool (a file whose size and modification time equal its entry in the previous
// library, and which has not changed since that library was made, is taken from there,
// without opening it, unless that library is the salvage of a damaged cache file), writes the new cache file
// in scan order as it goes and builds the matcher's index. A file changed while the scan ran
// (after it was read, perhaps) is read again before the scan completes. Once the scanner has put the new
// library in place, the job puts the new file in place of the previous one and frees the previous library.
// The scanner on the main thread only follows the job's report and swaps the libraries.
//
// A scan that meets the storage failing (a read error, a share that stopped answering, a
// folder that went away), or that finds no audio file at all in a folder of which the
// previous library held some (a drive or share not connected), stops without a library: what
// it read is not the folder's content, so the previous library is to stay.
class LibraryScanJob {
public:
    struct Settings {
        QStringList folderPaths; // walked in this order; the library names the first one walked
        QStringList extensions;
        QString cachePath;
        int readThreads = 1;
    };
    // The library the scan replaces, with its index and the cache file it refers into.
    struct Previous {
        std::shared_ptr<const MusicLibraryCache> cache;
        std::shared_ptr<const matching::MatchIndex> index;
        std::shared_ptr<const files::OpenFile> file;
        // What could be read of a damaged cache file: a record may lack a field that was
        // damaged, so none stands in for its file and every file is read again.
        bool salvaged = false;
    };
    // What the job has done so far, as the scanner reads it.
    struct Report {
        qsizetype found = 0;     // while the folders are walked: the audio files found so far
        bool walked = false;     // the folders were walked: `files` holds what was found
        bool walkFailed = false; // no folder could be walked: the job has ended
        // The scan stopped without a library, and why: the job has ended.
        std::optional<ScanProblem> stopped;
        QByteArrayList files;
        qsizetype filesDone = 0; // files read (or taken over), in order
        bool finished = false;   // `cache` and `index` hold the new library
        std::shared_ptr<const MusicLibraryCache> cache;
        std::shared_ptr<const matching::MatchIndex> index;
        std::shared_ptr<const files::OpenFile> cacheFile; // what the new library refers into
        bool saved = false; // after librarySwapped: the new file has replaced the previous one (or failed to)
        QString saveError;  // with `saved`: why the new file could not be written; empty when it was
    };

    // `changed` is called from the job's thread whenever the report changed after it was
    // last read; it must only post to the scanner's thread.
    LibraryScanJob(Settings settings, Previous previous, std::function<void()> changed);
    ~LibraryScanJob();
    LibraryScanJob(const LibraryScanJob&) = delete;
    LibraryScanJob& operator=(const LibraryScanJob&) = delete;

    // The whole scan, on the calling thread, a worker of `pool`, which reads the files too.
    void run(QThreadPool& pool);

    // The report as it is now; the next change is announced again.
    Report report();
    // The new library is in place: the job saves the new file, frees the previous library
    // and ends.
    void librarySwapped();
    // Ends the job as soon as it can, writing nothing (the scanner is going away).
    void abandon();

private:
    struct Scanned;
    struct Pass;
    // What the walk and the first reading do with a file: take it over from the previous
    // library when it is unchanged, otherwise read it.
    Scanned scanOne(qsizetype index);
    Scanned readFile(qsizetype index);
    // The record as it stands, its artwork's text copied from the cache file it lies in.
    Scanned takeOver(const MusicLibraryFile& entry) const;
    // Writes a new cache file of every file in order, each as `produce` gives it, on the pool.
    // `firstPass`: the scan's progress (filesDone) and artwork lines are this writing's; a
    // later one, of files read again, shows neither. The library is dated `dated`, or when the
    // writing ends. Ended when the job was abandoned or stopped.
    Pass writeFiles(QThreadPool& pool, const std::function<Scanned(qsizetype)>& produce, bool firstPass,
                    std::optional<QDateTime> dated = std::nullopt);
    // Which files have changed since `since` (their records may be older than their tags).
    std::vector<char> changedSince(QThreadPool& pool, const timespec& since,
                                   const QList<MusicLibraryFile>& records);
    // Whether the error met on `path` stops the scan: the storage's, or a file gone with its
    // music folder. The first such is the one reported.
    bool stopsScan(const QByteArray& path, int error);
    void stopFolderGone(const QString& folder);
    // Stops the scan for `problem`, logged with `why`, unless it was stopped already.
    void stop(ScanProblem problem, const QString& why);
    // Reports the stop, when the scan was stopped.
    bool reportStop();
    // The walked music folder (as given) that `path` lies in.
    QString folderOf(const QByteArray& path) const;
    // Whether the previous library holds files of the folder.
    bool previousHeldFilesOf(const QString& folder) const;
    void changed(const std::function<void(Report&)>& change);

    Settings settings_;
    Previous previous_;
    std::function<void()> notify_;
    std::mutex mutex_;
    Report report_;
    bool announced_ = false;
    std::atomic<bool> abandoned_{false};
    std::counting_semaphore<2> swapped_{0}; // released by librarySwapped and abandon
    // Filled by the walk, read by the readers.
    QByteArrayList files_;
    QString libraryPath_; // the first folder walked, as it was given
    struct WalkedFolder {
        QString path; // as given
        QByteArray nativePath;
        FolderIdentity identity;
    };
    std::vector<WalkedFolder> walked_;
    // When the scan started, by the clock the file system stamps changes with.
    timespec started_{};
    // Set once a reader has met what stops the scan, which the first such one has put in `stop_`.
    std::atomic<bool> stopping_{false};
    std::mutex stopMutex_;
    std::optional<ScanProblem> stop_;
    struct ReadState;
    std::unique_ptr<ReadState> state_;
};

} // namespace velmor
