#pragma once

#include "library/MusicLibraryCache.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

class QThreadPool;

namespace velmor {

namespace files {
class MappedFile;
}

// What reading "MusicLibraryCache.json" gave. A file that does not read whole is damaged:
// what could be read of it is kept, file by file (a record with a fault is left out, an
// optional field with a fault is left absent), and the cache's own fields that could not
// be read take neutral values (no path, no scan time, the count of the files read).
struct MusicLibraryCacheReading {
    std::optional<MusicLibraryCache> cache; // nothing without a file, or when nothing could be read
    bool damaged = false;
    QString fault; // the first fault found, for the log
    // The file, mapped: where the records' artwork lies.
    std::shared_ptr<const files::MappedFile> file;
};

// The cache file at `path`, mapped: the records' artwork stays in the file (ArtworkData)
// and is only checked, on `pool` and the calling thread together. No file: nothing, not
// damaged.
MusicLibraryCacheReading readMusicLibraryCacheFile(const QString& path, QThreadPool* pool = nullptr);

// A whole document in memory, its artwork decoded.
MusicLibraryCacheReading decodeMusicLibraryCache(QByteArrayView json);

} // namespace velmor
