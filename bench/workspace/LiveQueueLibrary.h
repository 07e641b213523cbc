#pragma once

#include "library/MusicLibraryFile.h"

#include <QList>
#include <QString>

namespace velmor::bench {

// A song guests can ask for, and how many library files answer it.
struct BenchSong {
    QString title;
    QString artist;
    int files = 0;
};

// The busy event's library: songs of one to five files each (the plain take and its live,
// edit, mix and acoustic versions), `fileCount` files in all, every third carrying a
// 50–300 KB cover image. The same seed gives the same library.
struct LiveQueueLibrary {
    QList<BenchSong> songs;
    QList<MusicLibraryFile> files;
};

LiveQueueLibrary makeLiveQueueLibrary(const QString& folder, int fileCount);

// Writes the library as the scanner's cache file, so the scanner loads it at start-up as it
// would after a scan. False when it cannot be written.
bool writeLibraryCache(const LiveQueueLibrary& library, const QString& folder, const QString& cachePath);

} // namespace velmor::bench
