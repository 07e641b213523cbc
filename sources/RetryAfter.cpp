/*
 * Turns a response's Retry-After header into a wait in whole seconds. The digit form is tried
 * first, then the IMF-fixdate form. For the date form, the distance is measured from the
 * response's own Date header when that parses, else from the caller's clock. Both parsers trim the
 * value and return nothing on any deviation, so an unreadable header gives no wait at all rather
 * than zero.
 */
#include "sources/RetryAfter.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <limits>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// An IMF-fixdate, the form every service sends: a day name that fits the date, and GMT.
std::optional<QDateTime> httpDate(const QByteArray& value) {
    // The pattern fixes the exact shape, including a literal "GMT". Only then does the C locale
    // read English day and month names, whatever the user's locale.
    static const QRegularExpression form(
        u"^([A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4}) ([0-9]{2}:[0-9]{2}:[0-9]{2}) GMT$"_s);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    const QLocale c = QLocale::c();
    const QDate date = c.toDate(match.captured(1), u"ddd, dd MMM yyyy"_s);
    const QTime time = c.toTime(match.captured(2), u"HH:mm:ss"_s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

// Only digits: no sign, no fraction, no blank inside.
std::optional<qint64> delaySeconds(const QByteArray& value) {
    const QByteArray digits = value.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (char digit : digits) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 seconds = digits.toLongLong(&ok);
    // The loop has left only digits, so toLongLong fails here only on overflow; twenty nines, for
    // example, give the largest qint64.
    return ok ? seconds : std::numeric_limits<qint64>::max();
}

} // namespace

std::optional<qint64> retryAfterSeconds(const http::HttpResponse& response, const QDateTime& now) {
    const std::optional<QByteArray> value = response.header("Retry-After");
    if (!value)
        return std::nullopt;
    if (const std::optional<qint64> seconds = delaySeconds(*value))
        return seconds;
    // Reached only when the value is not plain digits, so "120" never goes through the date
    // parser.
    const std::optional<QDateTime> until = httpDate(*value);
    if (!until)
        return std::nullopt;
    std::optional<QDateTime> from;
    if (const std::optional<QByteArray> sent = response.header("Date"))
        from = httpDate(*sent);
    // Rounding example: now 08:49:37.250 and until 08:49:39 give 1750 ms, then (1750 + 999) / 1000
    // = 2 seconds; a past date gives a negative count and so 0.
    const qint64 milliseconds = from.value_or(now).msecsTo(*until);
    // Whole seconds, rounded up: never sooner than asked.
    return milliseconds <= 0 ? 0 : (milliseconds + 999) / 1000;
}

} // namespace velmor
