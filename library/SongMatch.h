#pragma once

#include "backend/RequestItem.h"
#include "library/MusicLibraryFile.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmor {

// One song request with its candidate library files and the DJ's choice. Identity: id.
struct SongMatch {
    QString id; // the request's id
    RequestItem request;
    QList<MusicLibraryFile> potentialMatches; // best first
    std::optional<MusicLibraryFile> selectedFile;
    bool isSkipped = false;

    SongMatch() = default;

    friend bool operator==(const SongMatch&, const SongMatch&) = default;

    // Every field as given (how a stored match is restored).
    SongMatch(QString matchId, RequestItem matched, QList<MusicLibraryFile> candidates,
              std::optional<MusicLibraryFile> selected, bool skipped)
        : id(std::move(matchId)), request(std::move(matched)), potentialMatches(std::move(candidates)),
          selectedFile(std::move(selected)), isSkipped(skipped) {}

    // A fresh match: id from the request, the given file or else the first candidate, and
    // skipped when asked or when there is no candidate.
    SongMatch(RequestItem matched, QList<MusicLibraryFile> candidates,
              std::optional<MusicLibraryFile> selected = std::nullopt, bool skipped = false)
        : id(matched.id), request(std::move(matched)), potentialMatches(std::move(candidates)),
          selectedFile(std::move(selected)), isSkipped(skipped) {
        if (!selectedFile && !potentialMatches.isEmpty())
            selectedFile = potentialMatches.first();
        if (potentialMatches.isEmpty())
            isSkipped = true;
    }
};

} // namespace velmor
