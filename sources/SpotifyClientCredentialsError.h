#pragma once

#include "sources/PlaylistSourceError.h"

namespace velmor {

// The failures of the Spotify client-credentials grant that are its own; transport and
// decoding failures pass through unchanged.
class SpotifyClientCredentialsError : public PlaylistSourceError {
public:
    enum class Case { authenticationFailed, invalidResponse };
    static QString domain() { return QStringLiteral("SpotifyClientCredentialsError"); }

    static SpotifyClientCredentialsError authenticationFailed();
    static SpotifyClientCredentialsError invalidResponse();

    Case errorCase() const { return Case(code()); }
    bool operator==(const SpotifyClientCredentialsError& other) const {
        return errorCase() == other.errorCase();
    }

private:
    SpotifyClientCredentialsError(Case errorCase, QString text);
};

} // namespace velmor
