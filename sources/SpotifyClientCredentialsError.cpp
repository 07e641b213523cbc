/*
 * Builds the grant's error values. The Case travels as the integer code of PlaylistSourceError
 * under this class's domain, and errorCase reads it back from there.
 */
#include "sources/SpotifyClientCredentialsError.h"

using namespace Qt::StringLiterals;

namespace velmor {

SpotifyClientCredentialsError::SpotifyClientCredentialsError(Case errorCase, QString text)
    : PlaylistSourceError(domain(), int(errorCase), std::move(text)) {}

// The English text is fixed per case; only the case takes part in equality.
SpotifyClientCredentialsError SpotifyClientCredentialsError::authenticationFailed() {
    return {Case::authenticationFailed, u"Failed to authenticate with Spotify"_s};
}

SpotifyClientCredentialsError SpotifyClientCredentialsError::invalidResponse() {
    return {Case::invalidResponse, u"Invalid response from Spotify authentication"_s};
}

} // namespace velmor
