#pragma once

#include "library/MusicLibraryFile.h"
#include "library/SongMatch.h"

#include <optional>

namespace velmor {

// The file a match contributes to the playlist and shows as chosen: the file it carries,
// whatever its skip flag. A skip on the screen clears the file, so a request the DJ skipped
// gives nothing, and including it again brings no file back.
inline std::optional<MusicLibraryFile> chosenFile(const SongMatch& match) {
    return match.selectedFile;
}

} // namespace velmor
