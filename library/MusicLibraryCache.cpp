#include "library/MusicLibraryCache.h"

#include "library/MusicLibraryCacheText.h"

#include <cmath>

namespace velmor {

namespace {

// The text of the whole cache handed to `take` piece by piece, a file at a time; false when a
// file cannot be encoded or `take` fails.
template <typename Take> bool writeText(const MusicLibraryCache& cache, QByteArray& piece, Take&& take) {
    piece.append(cachetext::opening);
    for (qsizetype i = 0; i < cache.files.size(); ++i) {
        const MusicLibraryFile& file = cache.files.at(i);
        if (file.duration && !std::isfinite(*file.duration))
            return false;
        if (i > 0)
            piece.append(',');
        cachetext::appendFileText(piece, file);
        if (!take(piece))
            return false;
    }
    cachetext::appendClosing(piece, cache.libraryPath, cache.lastScanned, cache.totalFiles);
    return take(piece);
}

} // namespace

std::optional<QByteArray> encodeMusicLibraryCache(const MusicLibraryCache& cache) {
    qsizetype estimate = 256;
    for (const MusicLibraryFile& file : cache.files)
        estimate += cachetext::estimatedSize(file.artworkData ? file.artworkData->size() : 0);
    QByteArray bytes;
    bytes.reserve(estimate);
    // The pieces pile up in the one array.
    if (!writeText(cache, bytes, [](const QByteArray&) { return true; }))
        return std::nullopt;
    return bytes;
}

bool writeMusicLibraryCache(const MusicLibraryCache& cache, QIODevice& device) {
    QByteArray piece;
    return writeText(cache, piece, [&device](QByteArray& text) {
        const bool written = device.write(text) == text.size();
        text.resize(0);
        return written;
    });
}

} // namespace velmor
