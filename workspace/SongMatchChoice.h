#pragma once

#include "library/MusicLibraryFile.h"
#include "library/SongMatch.h"

#include <QSet>
#include <QString>
#include <optional>

namespace velmor {

// The file a match contributes to the playlist and shows as chosen: the file it carries,
// whatever its skip flag. A skip on the screen clears the file, so a request the DJ skipped
// gives nothing, and including it again brings no file back.
inline std::optional<MusicLibraryFile> chosenFile(const SongMatch& match) {
    return match.selectedFile;
}

// Whether the match's file and skip flag are the DJ's doing rather than what matching alone
// makes of its candidates (the first proposed, or a skip when there are none): a skip, a file
// picked among the candidates or browsed for, a request included again. Such a decision
// outlives the candidates it was made on; a pick, while the library still holds its file.
inline bool decidedByDJ(const SongMatch& match) {
    if (match.potentialMatches.isEmpty())
        return !match.isSkipped;
    return match.isSkipped || !match.selectedFile ||
           match.selectedFile->filePath != match.potentialMatches.first().filePath;
}

// The same, knowing which requests the DJ skipped: a skip on a match without candidates,
// which matching alone makes too, is the DJ's when its request is among them.
inline bool decidedByDJ(const SongMatch& match, const QSet<QString>& skippedByDJ) {
    return decidedByDJ(match) || (match.isSkipped && skippedByDJ.contains(match.id));
}

} // namespace velmor
