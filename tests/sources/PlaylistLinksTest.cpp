/*
 * Checks how a playlist id, and for Apple Music a storefront, are read from pasted text, with the
 * web domains that hosts() configures. Both importers are built on collaborators in Unused that
 * are never called, since reading a link makes no request. Each table pairs one pasted text with
 * the expected results, and show() prints nullopt readably in failure messages.
 */
#include "sources/AppleMusicPlaylistImporter.h"
#include "sources/SpotifyImportTokenStore.h"
#include "sources/SpotifyPlaylistImporter.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Only the Apple Music web domain and the two Spotify web domains decide the link cases below; the
// API and accounts URLs just complete the configuration.
config::ServiceConfig hosts() {
    config::ServiceConfig c;
    c.appleMusicWebDomain = u"music.apple.com"_s;
    c.appleMusicCatalogUrl = QUrl(u"https://api.music.apple.com"_s);
    c.spotifyWebDomain = u"open.spotify.com"_s;
    c.spotifyShortLinkDomain = u"spotify.link"_s;
    c.spotifyWebApiUrl = QUrl(u"https://api.spotify.com"_s);
    c.spotifyAccountsUrl = QUrl(u"https://accounts.spotify.com"_s);
    return c;
}

// Shorthand for "nothing extracted" in the case tables.
const std::optional<QString> none;

// Collaborators that are never asked: reading a link sends nothing.
struct Unused {
    QNetworkAccessManager network;
    http::HttpClient http{network};
    MusicKitTokenProvider tokens{http, QUrl(u"https://tokens.invalid/"_s)};
    SpotifyImportTokenStore store;
    // The credentials source yields no app credentials, so any attempt to authenticate would fail
    // rather than reach a network.
    SpotifyClientCredentials credentials{
        http, store, QUrl(u"https://accounts.invalid"_s),
        []() -> QCoro::Task<std::optional<SpotifyAppCredentials>> { co_return std::nullopt; }};
};

std::string show(const std::optional<QString>& value) {
    return value ? value->toStdString() : "<none>";
}

} // namespace

// The playlist id and storefront of a pasted Apple Music link.
TEST(PlaylistLinks, AppleMusicIdAndStorefront) {
    Unused unused;
    // extractPlaylistID is a member because it checks the configured host; extractStorefront is
    // static and reads only the path shape.
    const AppleMusicPlaylistImporter importer(hosts(), unused.tokens, unused.http);
    const struct {
        QString text;
        std::optional<QString> id;
        std::optional<QString> storefront;
    } cases[] = {
        {u"https://music.apple.com/us/playlist/summer-hits/pl.u-abc123"_s, u"pl.u-abc123"_s, u"us"_s},
        {u"https://music.apple.com/de/playlist/party/pl.f4d106fed2bd41149aaacabb233eb5eb?l=en"_s,
         u"pl.f4d106fed2bd41149aaacabb233eb5eb"_s, u"de"_s},
        // The id comes from the trimmed text, the storefront from the text as pasted.
        {u"  https://music.apple.com/gb/playlist/x/pl.123\n"_s, u"pl.123"_s, none},
        {u"\nhttps://music.apple.com/gb/playlist/x/pl.123"_s, u"pl.123"_s, none},
        {u"https://music.apple.com/GB/playlist/x/pl.123"_s, u"pl.123"_s, u"gb"_s},
        {u"https://music.apple.com/playlist/x/pl.123"_s, u"pl.123"_s, none},
        {u"https://music.apple.com/us/playlist/pl.123"_s, none, u"us"_s},
        {u"https://music.apple.com/us/playlist/x/abc"_s, none, u"us"_s},
        {u"https://music.apple.com/us/playlist/x/abc/playlist/y/pl.1"_s, none, u"us"_s},
        {u"https://music.apple.com/us/album/x/123"_s, none, u"us"_s},
        {u"https://beta.music.apple.com.example/us/playlist/x/pl.1"_s, u"pl.1"_s, u"us"_s},
        {u"https://music.apple.com/us/playlist/x/pl.a%2Fb%3Fc"_s, u"pl.a/b?c"_s, u"us"_s},
        {u"https://music.apple.com/%3F%23/playlist/x/pl.1"_s, u"pl.1"_s, u"?#"_s},
        {u"https://open.spotify.com/us/playlist/x/pl.1"_s, none, u"us"_s},
        {u"music.apple.com/us/playlist/x/pl.1"_s, none, none},
        {u"not a link at all"_s, none, none},
        {u""_s, none, none},
    };
    // Both readers are checked against the same text. The id is percent-decoded, and the
    // storefront is lower-cased and decoded. Whitespace around the text hides the storefront but
    // not the id. A link without a scheme yields nothing. A Spotify host with an Apple-shaped path
    // gives a storefront but no id, because the static reader does not look at the host.
    for (const auto& c : cases) {
        EXPECT_EQ(importer.extractPlaylistID(c.text), c.id)
            << c.text.toStdString() << " → " << show(importer.extractPlaylistID(c.text));
        EXPECT_EQ(AppleMusicPlaylistImporter::extractStorefront(c.text), c.storefront)
            << c.text.toStdString() << " → " << show(AppleMusicPlaylistImporter::extractStorefront(c.text));
    }
}

// The playlist id of a pasted Spotify link.
TEST(PlaylistLinks, SpotifyId) {
    Unused unused;
    // For Spotify, the id is the segment after "playlist". It holds whatever the query, fragment,
    // a locale prefix such as intl-de or any later segments are, and it is percent-decoded.
    const SpotifyPlaylistImporter importer(hosts(), unused.credentials, unused.http);
    const struct {
        QString text;
        std::optional<QString> id;
    } cases[] = {
        {u"https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=xyz"_s, u"37i9dQZF1DXcBWIGoYBM5M"_s},
        {u"  https://open.spotify.com/playlist/ABC123?si=xyz \n"_s, u"ABC123"_s},
        {u"https://open.spotify.com/intl-de/playlist/ABC123"_s, u"ABC123"_s},
        {u"https://open.spotify.com/playlist/ABC123#top"_s, u"ABC123"_s},
        {u"https://open.spotify.com/playlist/ABC123/extra"_s, u"ABC123"_s},
        {u"https://open.spotify.com/playlist/a%2Fb"_s, u"a/b"_s},
        {u"https://open.spotify.com.example/playlist/X"_s, u"X"_s},
        {u"https://spotify.link/playlist/ABC"_s, u"ABC"_s},
        {u"https://open.spotify.com/album/XYZ"_s, none},
        {u"https://open.spotify.com/playlist"_s, none},
        {u"https://open.spotify.com/playlist/"_s, none},
        {u"https://spotify.link/AbCdEf123"_s, none},
        {u"spotify:playlist:37i9dQZF1DXcBWIGoYBM5M"_s, none},
        {u"https://example.com/playlist/ABC"_s, none},
        {u"open.spotify.com/playlist/ABC"_s, none},
        {u"not a link"_s, none},
    };
    // The short-link domain counts only with a playlist path: a bare short code, a spotify: URI,
    // another host or a scheme-less link all yield none.
    for (const auto& c : cases)
        EXPECT_EQ(importer.extractPlaylistID(c.text), c.id)
            << c.text.toStdString() << " → " << show(importer.extractPlaylistID(c.text));
}
