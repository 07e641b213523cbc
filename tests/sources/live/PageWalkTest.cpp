#include "sources/PageWalk.h"

#include "platform/errors/NetworkError.h"
#include "tests/sources/live/LiveSources.h"
#include "tests/sources/support/QuickPacing.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace velmor;
using test::rule;

namespace {

const QString laterPages = u"/v1/playlists/velmorWedding250/tracks"_s;

class PageWalkLive : public test::LiveSources {};

// A token provider whose reader is cancelled while the token is on its way: it then gives
// one, or has none.
QCoro::Task<QString> cancelledWhileRenewing(CancellationToken cancel, bool gives) {
    cancel.cancel();
    if (!gives)
        throw std::runtime_error("no token");
    co_return u"fresh-token"_s;
}

} // namespace

// A page refused with 401 while the read is cancelled as the fresh token comes: the read
// ends as cancelled, and the page is not asked for again.
TEST_F(PageWalkLive, CancelledWhileAFreshTokenIsOnItsWay) {
    for (const bool gives : {true, false}) {
        SCOPED_TRACE(gives ? "a fresh token comes" : "no fresh token");
        standIn.script({rule(laterPages, {{u"status"_s, 401}, {u"times"_s, 1}}, u"offset=100"_s)});
        const QUrl api = standIn.config().spotifyWebApiUrl;
        const QUrl first(api.toString() + u"/v1/playlists/velmorWedding250?limit=100"_s);
        CancellationToken cancel;
        int accepted = 0;
        PageReader reader{
            [&accepted](const QByteArray&) { return ++accepted > 0; },
            [](int, const http::HttpResponse&) {},
            [](const QString&) {},
            [cancel, gives]() { return cancelledWhileRenewing(cancel, gives); },
        };
        PageWalk walk(http, api, first, u"held-token"_s, cancel, test::quickPacing(), std::move(reader));
        const qsizetype before = standIn.requests().size();
        const auto error = failureOf(walk.read(2, api.toString() + laterPages + u"?offset=100&limit=100"_s));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), errordomain::network);
        EXPECT_EQ(error->code(), urlerror::cancelled);
        EXPECT_EQ(standIn.requests().size() - before, 1) << "no page asked for after the cancel";
        EXPECT_EQ(accepted, 0);
    }
}
