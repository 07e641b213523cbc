#pragma once

#include "library/MusicLibraryFile.h"
#include "platform/artwork/ArtworkView.h"

#include <optional>

namespace velmor {

// A library file's artwork as the artwork views take it: read from where the library keeps
// it only when a view draws it.
std::optional<EmbeddedPicture> fileArtwork(const MusicLibraryFile& file);

} // namespace velmor
