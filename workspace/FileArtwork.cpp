/*
 * Gives a library file's artwork as an EmbeddedPicture: its key at once, and a loader holding a
 * copy of the artwork that reads the bytes only when called. A file without artwork gives none.
 */
#include "workspace/FileArtwork.h"

namespace velmor {

std::optional<EmbeddedPicture> fileArtwork(const MusicLibraryFile& file) {
    if (!file.artworkData)
        return std::nullopt;
    return EmbeddedPicture{file.artworkData->key(),
                           [artwork = *file.artworkData] { return artwork.bytes(); }};
}

} // namespace velmor
