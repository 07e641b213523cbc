/*
 * Checks two address helpers. One part resolves each page link against the API base and follows it
 * only when its scheme, host and port match that base and it has not been fetched before. The
 * other part turns pasted text into exactly one percent-encoded path segment and joins that path
 * onto a service base. All page-link cases go through a single PageLinks object, so each verdict
 * depends on the links followed before it.
 */
#include "sources/PageLinks.h"

#include "sources/ServiceAddress.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

// Page links are followed only on the API's own scheme, host and port, and only once.
TEST(PageLinks, FollowOnlyTheApiAddressAndOnlyOnce) {
    // Every followed link must share this scheme, host and port; a relative link is resolved
    // against it.
    const QUrl base(u"https://api.spotify.com"_s);
    // The first URL counts as fetched from the start, which is why the fourth case, the same text,
    // is alreadyFetched.
    const QUrl first(u"https://api.spotify.com/v1/playlists/x?limit=100"_s);
    const struct {
        QString link;
        PageLinks::Verdict verdict;
        QString url;
    } cases[] = {
        {u"https://api.spotify.com/v1/playlists/x/tracks?offset=100&limit=100"_s, PageLinks::Verdict::follow,
         u"https://api.spotify.com/v1/playlists/x/tracks?offset=100&limit=100"_s},
        {u"/v1/playlists/x/tracks?offset=200&limit=100"_s, PageLinks::Verdict::follow,
         u"https://api.spotify.com/v1/playlists/x/tracks?offset=200&limit=100"_s},
        {u"https://API.SPOTIFY.COM:443/v1/p?offset=300"_s, PageLinks::Verdict::follow,
         u"https://api.spotify.com:443/v1/p?offset=300"_s},
        {u"https://api.spotify.com/v1/playlists/x?limit=100"_s, PageLinks::Verdict::alreadyFetched, {}},
        {u"/v1/playlists/x/tracks?offset=200&limit=100"_s, PageLinks::Verdict::alreadyFetched, {}},
        {u"http://api.spotify.com/v1/p?offset=400"_s, PageLinks::Verdict::invalid, {}},
        {u"https://api.spotify.com:8443/v1/p"_s, PageLinks::Verdict::invalid, {}},
        {u"https://evil.example/v1/p"_s, PageLinks::Verdict::invalid, {}},
        {u"https://api.spotify.com.evil.example/v1/p"_s, PageLinks::Verdict::invalid, {}},
        {u"//evil.example/v1/p"_s, PageLinks::Verdict::invalid, {}},
        {u"javascript:alert(1)"_s, PageLinks::Verdict::invalid, {}},
        {u"file:///etc/passwd"_s, PageLinks::Verdict::invalid, {}},
        {u"http://[::1"_s, PageLinks::Verdict::invalid, {}},
        {u""_s, PageLinks::Verdict::invalid, {}},
    };
    // One object serves every case in order: the second case follows offset=200, so the fifth,
    // identical, is refused as alreadyFetched. The third shows that an upper-case host with the
    // default port 443 still matches, and the result keeps the explicit :443.
    PageLinks links(base, first);
    for (const auto& c : cases) {
        const PageLinks::Next next = links.next(c.link);
        EXPECT_EQ(next.verdict, c.verdict) << c.link.toStdString();
        if (c.verdict == PageLinks::Verdict::follow) {
            // Only follow cases carry a URL; the fully encoded form is compared so the query stays
            // exactly as given.
            EXPECT_EQ(next.url.toString(QUrl::FullyEncoded).toStdString(), c.url.toStdString());
        }
    }
}

// The local stack's plain-http stand-in counts as the API address.
TEST(PageLinks, TheConfiguredStandInCounts) {
    // A plain-http base on a loopback address is matched the same way: another host or the https
    // scheme is invalid.
    PageLinks links(QUrl(u"http://127.0.0.1:18090"_s), QUrl(u"http://127.0.0.1:18090/v1/a"_s));
    EXPECT_EQ(links.next(u"http://127.0.0.1:18090/v1/b"_s).verdict, PageLinks::Verdict::follow);
    EXPECT_EQ(links.next(u"http://127.0.0.2:18090/v1/c"_s).verdict, PageLinks::Verdict::invalid);
    EXPECT_EQ(links.next(u"https://127.0.0.1:18090/v1/d"_s).verdict, PageLinks::Verdict::invalid);
}

// A pasted id or storefront is one path segment of the request, whatever it holds.
TEST(ServiceAddress, PastedTextIsOnePathSegment) {
    // nullopt means the text cannot be a segment at all: empty, "." or "..".
    const struct {
        QString text;
        std::optional<QString> segment;
    } cases[] = {
        {u"37i9dQZF1DXcBWIGoYBM5M"_s, u"37i9dQZF1DXcBWIGoYBM5M"_s},
        {u"pl.u-abc_123~"_s, u"pl.u-abc_123~"_s},
        {u"a/../b?c=1#d%20"_s, u"a%2F..%2Fb%3Fc%3D1%23d%2520"_s},
        {u"é 夜"_s, u"%C3%A9%20%E5%A4%9C"_s},
        {u""_s, std::nullopt},
        {u"."_s, std::nullopt},
        {u".."_s, std::nullopt},
    };
    // Every '/', '?', '#' and '%' is escaped, and non-ASCII goes out as UTF-8, so "a/../b" cannot
    // climb the path.
    for (const auto& c : cases)
        EXPECT_EQ(pathSegment(c.text), c.segment) << c.text.toStdString();

    // The base's own path prefix /t/x/ is kept, and the path is appended to it.
    const QUrl url =
        serviceAddress(QUrl(u"http://127.0.0.1:9/t/x/"_s), u"/v1/playlists/"_s + *pathSegment(u"a/b"_s));
    // Trailing and leading slashes meet as one, and the encoded '/' stays %2F inside its segment.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), u"http://127.0.0.1:9/t/x/v1/playlists/a%2Fb"_s);
}
