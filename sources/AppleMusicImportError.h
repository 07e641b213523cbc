#pragma once

#include "sources/WebPlaylistImportError.h"

namespace velmor {

struct AppleMusicService {
    static QString name() { return QStringLiteral("Apple Music"); }
    static QString domain() { return QStringLiteral("AppleMusicImportError"); }
};

// The Apple Music playlist reader's own failures: invalidURL, missingPlaylistID,
// invalidResponse, unauthorized (and networkError, which it never makes).
using AppleMusicImportError = WebPlaylistImportError<AppleMusicService>;

} // namespace velmor
