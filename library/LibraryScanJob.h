#pragma once

#include "library/MusicLibraryCache.h"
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

class QThreadPool;

namespace velmor {

namespace files {
class OpenFile;
}

// One library scan as one job on a worker: it walks the folders, reads the files' tags on
// the pool (a file whose size and modification time equal its entry in the previous
// library, and which has not changed since that library was made, is taken from there,
// without opening it, unless that library is the salvage of a damaged cache file), writes the new cache file
// in scan order as it goes and builds the matcher's index. Once the scanner has put the new library in place,
// the job puts the new file in place of the previous one and frees the previous library. The scanner on the
// main thread only follows the job's report and swaps the libraries.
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
        bool walked = false;     // the folders were walked: `files` holds what was found
        bool walkFailed = false; // no folder could be walked: the job has ended
        QByteArrayList files;
        qsizetype filesDone = 0; // files read (or taken over), in order
        bool finished = false;   // `cache` and `index` hold the new library
        std::shared_ptr<const MusicLibraryCache> cache;
        std::shared_ptr<const matching::MatchIndex> index;
        std::shared_ptr<const files::OpenFile> cacheFile; // what the new library refers into
        bool saved = false; // after librarySwapped: the new file has replaced the previous one (or failed to)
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
    Scanned scanOne(qsizetype index) const;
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
    struct ReadState;
    std::unique_ptr<ReadState> state_;
};

} // namespace velmor
