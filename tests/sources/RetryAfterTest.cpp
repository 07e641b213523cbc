#include "sources/RetryAfter.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;

// The wait a Retry-After asks for: whole seconds as given (a number beyond any clock as the
// largest), or a date counted from the answer's own Date, else from now; anything else is
// no Retry-After.
TEST(RetryAfter, SecondsOrAnImfFixdate) {
    const QDateTime now(QDate(1994, 11, 6), QTime(8, 47, 37), QTimeZone::utc());
    const qint64 largest = std::numeric_limits<qint64>::max();
    const struct {
        std::optional<QByteArray> retryAfter;
        std::optional<QByteArray> date;
        std::optional<qint64> seconds;
    } cases[] = {
        {"120", {}, 120},
        {" 3 ", {}, 3},
        {"0", {}, 0},
        {"2147483647", {}, 2147483647},
        {"2147483648", {}, 2147483648},
        {"99999999999999999999999", {}, largest},
        {"Sun, 06 Nov 1994 08:49:37 GMT", {}, 120},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:00 GMT", 37},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "not a date", 120},
        {"Sun, 06 Nov 1994 08:40:00 GMT", {}, 0},
        {"Thu, 01 Jan 2099 00:00:00 GMT",
         {},
         QDateTime(QDate(2099, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() -
             now.toSecsSinceEpoch()},
        {"Mon, 06 Nov 1994 08:49:37 GMT", {}, std::nullopt}, // the day does not fit the date
        {"Sun, 06 Nov 1994 08:49:37 +0000", {}, std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", {}, std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", {}, std::nullopt},
        {"-5", {}, std::nullopt},
        {"+5", {}, std::nullopt},
        {"1.5", {}, std::nullopt},
        {"", {}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        http::HttpResponse response;
        response.statusCode = 429;
        if (c.retryAfter)
            response.headers.append({"Retry-After", *c.retryAfter});
        if (c.date)
            response.headers.append({"Date", *c.date});
        EXPECT_EQ(retryAfterSeconds(response, now), c.seconds)
            << c.retryAfter.value_or("(none)").toStdString();
    }
}
