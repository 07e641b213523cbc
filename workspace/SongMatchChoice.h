#pragma once

#include "library/MusicLibraryFile.h"
#include "library/SongMatch.h"

#include <optional>

namespace velmor {

// The file a match contributes to the playlist and shows as chosen: none while the match
// is skipped, whatever file it still carries (including it again brings that file back).
inline std::optional<MusicLibraryFile> chosenFile(const SongMatch& match) {
    if (match.isSkipped)
        return std::nullopt;
    return match.selectedFile;
}

} // namespace velmor
