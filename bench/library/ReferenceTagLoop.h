#pragma once

#include "library/MusicLibraryFile.h"

#include <QByteArrayList>
#include <QByteArrayView>
#include <vector>

namespace velmor::bench {

// One number standing for all of a record's fields, its artwork bytes included.
size_t recordDigest(const MusicLibraryFile& file, QByteArrayView artwork);

struct ReferenceRead {
    std::vector<size_t> digests; // per file, in the given order
    long long artworkBytes = 0;
};

// The scan's limit: `threads` threads taking the files one after another, each opening the
// file with TagLib and reading its attributes, tags, duration and pictures as the scan's
// records need them, and keeping only their digest.
ReferenceRead referenceTagLoop(const QByteArrayList& paths, int threads);

} // namespace velmor::bench
