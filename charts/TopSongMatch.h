#pragma once

#include "backend/TopSong.h"
#include "library/MusicLibraryFile.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// One chart song in the export with its library candidates. The export tells its songs
// apart by their position in the list, never by id: two chart songs with the same
// lower-cased title and artist share an id but are separate songs with separate choices.
struct TopSongMatch {
    QString id; // the song's identity (TopSong::id())
    TopSong topSong;
    QList<MusicLibraryFile> potentialMatches; // best first, at most 5
    // Index of the chosen candidate; valid whenever there are candidates (0 at first).
    std::optional<qsizetype> selectedMatchIndex;
    bool isSelected = false;

    // The chosen candidate, when the index is a valid index of the candidates.
    std::optional<MusicLibraryFile> chosenFile() const {
        if (!selectedMatchIndex || *selectedMatchIndex < 0 || *selectedMatchIndex >= potentialMatches.size())
            return std::nullopt;
        return potentialMatches.at(*selectedMatchIndex);
    }

    friend bool operator==(const TopSongMatch&, const TopSongMatch&) = default;
};

} // namespace velmor
