#pragma once

#include "sources/WebPlaylistImportError.h"

namespace velmor {

struct SpotifyService {
    static QString name() { return QStringLiteral("Spotify"); }
    static QString domain() { return QStringLiteral("SpotifyImportError"); }
};

// The Spotify playlist reader's own failures: invalidURL, missingPlaylistID (made by the
// sheets when no id is found in the pasted link), invalidResponse, unauthorized (and
// networkError, which it never makes).
using SpotifyImportError = WebPlaylistImportError<SpotifyService>;

} // namespace velmor
