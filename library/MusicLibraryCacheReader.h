#pragma once

#include "library/MusicLibraryCache.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class QThreadPool;

namespace velmor {

namespace files {
class OpenFile;
}

// No library cache file the program writes comes near this: a library of 100 000 files, a
// third with covers of 50–300 KB, writes 7.5 GB; this holds a hundred times as many. A
// larger file is none of the program's (a sparse or runaway file) and is not read.
inline constexpr qint64 musicLibraryCacheFileLimit = qint64(1) << 40;

// What reading "MusicLibraryCache.json" gave. A file that does not read whole is damaged:
// what could be read of it is kept, file by file (a record with a fault is left out, an
// optional field with a fault is left absent), and the cache's own fields that could not
// be read take neutral values (no path, no scan time, the count of the files read).
struct MusicLibraryCacheReading {
    std::optional<MusicLibraryCache> cache; // nothing without a file, or when nothing could be read
    bool damaged = false;
    QString fault; // the first fault found, for the log
    // The file, held open: where the records' artwork lies.
    std::shared_ptr<const files::OpenFile> file;
};

// The cache file at `path`, read a window at a time: the records' artwork stays in the file
// (ArtworkData) and is only checked, on `pool` and the calling thread together. No file:
// nothing, not damaged. A file that is not a regular one or is larger than any the program
// writes is damaged and not read; one cut short while it is read is damaged, and what was
// read of it is kept. `windowSize`: what is read at a time (tests make it small, so that
// every kind of place meets a window's end).
inline constexpr qint64 defaultCacheWindowSize = 512 * 1024;
MusicLibraryCacheReading readMusicLibraryCacheFile(const QString& path, QThreadPool* pool = nullptr,
                                                   qint64 windowSize = defaultCacheWindowSize);

// A whole document in memory, its artwork decoded.
MusicLibraryCacheReading decodeMusicLibraryCache(QByteArrayView json);

} // namespace velmor
