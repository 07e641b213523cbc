#include "sources/SpotifyImportTokenStore.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

struct Clock {
    QDateTime now = QDateTime(QDate(2026, 6, 20), QTime(18, 0), Qt::UTC);
    TokenClock reader() {
        return [this] { return now; };
    }
};

} // namespace

// A token is valid until 30 seconds before the end of its lifetime; an empty one never.
TEST(SpotifyImportTokenStore, ValidUntilThirtySecondsBeforeItsEnd) {
    Clock clock;
    SpotifyImportTokenStore store(clock.reader());
    EXPECT_FALSE(store.isValid());
    const QDateTime received = clock.now;
    store.store(u"token-a"_s, 3600);
    EXPECT_TRUE(store.isValid());
    clock.now = received.addSecs(3569);
    EXPECT_TRUE(store.isValid());
    clock.now = received.addSecs(3570);
    EXPECT_FALSE(store.isValid());
    EXPECT_EQ(store.accessToken(), u"token-a"_s); // kept, no longer handed out

    store.store(u"token-b"_s, 30);
    EXPECT_FALSE(store.isValid());
    store.store(u""_s, 3600);
    EXPECT_FALSE(store.isValid());
}

// A rejected token is dropped, unless a newer one has replaced it meanwhile.
TEST(SpotifyImportTokenStore, RejectDropsOnlyThatToken) {
    Clock clock;
    SpotifyImportTokenStore store(clock.reader());
    store.store(u"token-new"_s, 3600);
    store.rejectToken(u"token-old"_s);
    EXPECT_TRUE(store.isValid());
    store.rejectToken(u"token-new"_s);
    EXPECT_FALSE(store.isValid());
    EXPECT_FALSE(store.accessToken());
    EXPECT_FALSE(store.expiry());
}
