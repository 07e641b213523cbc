#include "library/MusicLibraryCache.h"

#include "library/MusicLibraryCacheText.h"

#include <cmath>

namespace velmor {

std::optional<QByteArray> encodeMusicLibraryCache(const MusicLibraryCache& cache) {
    qsizetype estimate = 256;
    for (const MusicLibraryFile& file : cache.files)
        estimate += cachetext::estimatedSize(file.artworkData ? file.artworkData->size() : 0);
    QByteArray bytes;
    bytes.reserve(estimate);
    bytes.append(cachetext::opening);
    for (qsizetype i = 0; i < cache.files.size(); ++i) {
        const MusicLibraryFile& file = cache.files.at(i);
        if (file.duration && !std::isfinite(*file.duration))
            return std::nullopt;
        if (i > 0)
            bytes.append(',');
        cachetext::appendFileText(bytes, file);
    }
    cachetext::appendClosing(bytes, cache.libraryPath, cache.lastScanned, cache.totalFiles);
    return bytes;
}

} // namespace velmor
