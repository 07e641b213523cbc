#pragma once

#include "library/MusicLibraryFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// The result of the last completed scan: the scanned folder, when the scan ended, and its
// files in scan order. Read back from its file it carries the stored values as they are
// (totalFiles is not checked against files).
struct MusicLibraryCache {
    QString libraryPath; // exactly as it was given to the scan
    QDateTime lastScanned;
    qint64 totalFiles = 0;
    QList<MusicLibraryFile> files;
};

// The content of "MusicLibraryCache.json" (compact UTF-8 JSON, the files nested with their
// artwork inline), as a scan writes it. Nothing when a file's duration is not a finite
// number. Reading: MusicLibraryCacheReader.h.
std::optional<QByteArray> encodeMusicLibraryCache(const MusicLibraryCache& cache);
// The same, written into a device a file at a time (a large library's text never exists whole
// in memory); false when it cannot be encoded or written.
bool writeMusicLibraryCache(const MusicLibraryCache& cache, QIODevice& device);

} // namespace velmor
