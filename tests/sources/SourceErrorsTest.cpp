/*
 * Checks the user-facing text of every source error case, through both errorDescription and
 * localizedDescription, and that the two always agree. A networkError case prefixes the wrapped
 * error's own description. Errors compare equal by case alone, ignoring any payload. A thrown
 * source error can be caught as DomainError and still report its text and its domain name.
 */
#include "platform/errors/NetworkError.h"
#include "sources/AppleMusicImportError.h"
#include "sources/M3U8ImportError.h"
#include "sources/SpotifyClientCredentialsError.h"
#include "sources/SpotifyImportError.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

// The texts the sheets show, one per case, as errorDescription and localized description.
TEST(SourceErrors, EachCaseHasItsText) {
    // The wrapped network error whose description both networkError cases must embed after
    // "Network error: ".
    const DomainError offline = urlError(urlerror::notConnectedToInternet);
    // Apple Music and Spotify share the wording of missingPlaylistID and unauthorized, but each
    // keeps its own service name where one appears.
    const std::pair<PlaylistSourceError, QString> cases[] = {
        {AppleMusicImportError::networkError(offline), u"Network error: "_s + offline.localizedDescription()},
        {AppleMusicImportError::invalidURL(),
         u"Invalid Apple Music URL. Please paste a valid playlist link."_s},
        {AppleMusicImportError::missingPlaylistID(), u"Could not extract playlist ID from URL."_s},
        {AppleMusicImportError::invalidResponse(), u"Invalid response from Apple Music API."_s},
        {AppleMusicImportError::unauthorized(), u"Authorization failed. Please try again."_s},
        {SpotifyImportError::networkError(offline), u"Network error: "_s + offline.localizedDescription()},
        {SpotifyImportError::invalidURL(), u"Invalid Spotify URL. Please paste a valid playlist link."_s},
        {SpotifyImportError::missingPlaylistID(), u"Could not extract playlist ID from URL."_s},
        {SpotifyImportError::invalidResponse(), u"Invalid response from Spotify API."_s},
        {SpotifyImportError::unauthorized(), u"Authorization failed. Please try again."_s},
        {SpotifyClientCredentialsError::authenticationFailed(), u"Failed to authenticate with Spotify"_s},
        {SpotifyClientCredentialsError::invalidResponse(), u"Invalid response from Spotify authentication"_s},
        {M3U8ImportError::fileReadError(u"No such file"_s), u"Failed to read file: No such file"_s},
        {M3U8ImportError::invalidFile(), u"Invalid M3U8 file format."_s},
        {M3U8ImportError::emptyFile(), u"The M3U8 file is empty."_s},
        {M3U8ImportError::noTracksFound(), u"No valid tracks found in the M3U8 file."_s},
    };
    // Both accessors are checked for every case, so a change to only one of them fails here.
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.errorDescription(), text);
        EXPECT_EQ(error.localizedDescription(), text);
    }
    // A second transport case, checked apart from the table, confirms the timed-out wording
    // itself.
    EXPECT_EQ(urlError(urlerror::timedOut).localizedDescription(), u"The request timed out."_s);
    // The same case name in two importers still gives distinct domains, so errors from the two
    // services never pass for each other.
    EXPECT_NE(AppleMusicImportError::unauthorized().domain(), SpotifyImportError::unauthorized().domain());
}

// Values compare by case; a catch of DomainError sees the text.
TEST(SourceErrors, CompareByCaseAndCatchAsDomainError) {
    // Equality looks at the case only.
    EXPECT_EQ(SpotifyClientCredentialsError::authenticationFailed(),
              SpotifyClientCredentialsError::authenticationFailed());
    EXPECT_FALSE(SpotifyClientCredentialsError::authenticationFailed() ==
                 SpotifyClientCredentialsError::invalidResponse());
    // fileReadError values with different messages are still equal, since the payload takes no
    // part in the comparison.
    EXPECT_EQ(M3U8ImportError::fileReadError(u"a"_s), M3U8ImportError::fileReadError(u"b"_s));
    // Thrown by value and caught by const reference to the base, the error keeps its text and its
    // domain.
    try {
        throw SpotifyImportError::unauthorized();
    } catch (const DomainError& error) {
        EXPECT_EQ(error.localizedDescription(), u"Authorization failed. Please try again."_s);
        // The domain is the plain type name.
        EXPECT_EQ(error.domain(), u"SpotifyImportError"_s);
    }
}
