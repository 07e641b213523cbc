#include "platform/json/StrictJson.h"

#include <QJsonValue>
#include <QTimeZone>
#include <cmath>
#include <iterator>

namespace velmor::strictjson {

namespace {

bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// A value that `accepts` takes, converted by `convert`; anything else sets ok to false.
template <typename T, typename Accepts, typename Convert>
T required(const QJsonValue& value, bool& ok, Accepts accepts, Convert convert) {
    if (!accepts(value)) {
        ok = false;
        return T{};
    }
    return convert(value);
}

// The same for an optional key: missing or null is absent, and so is a refused value.
template <typename T, typename Accepts, typename Convert>
std::optional<T> optional(const QJsonValue& value, bool& ok, Accepts accepts, Convert convert) {
    if (isAbsent(value))
        return std::nullopt;
    if (!accepts(value)) {
        ok = false;
        return std::nullopt;
    }
    return convert(value);
}

const auto isString = [](const QJsonValue& value) { return value.isString(); };
const auto toText = [](const QJsonValue& value) { return value.toString(); };
const auto toInteger = [](const QJsonValue& value) { return value.toInteger(); };
const auto toNumber = [](const QJsonValue& value) { return value.toDouble(); };

// Years 1 to 9999, the dates the ISO text forms can write, in milliseconds since 1970.
const qint64 earliestMSecs = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
const qint64 latestMSecs =
    QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc()).toMSecsSinceEpoch();

} // namespace

QJsonValue isoDateValue(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text) {
    if (text)
        object.insert(key, *text);
}

bool isInteger(const QJsonValue& value, qint64 min, qint64 max) {
    // toInteger gives its default for a fractional number or one beyond 64 bits, so two
    // defaults tell it apart.
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        return false;
    const qint64 whole = value.toInteger();
    return whole >= min && whole <= max;
}

bool isFiniteNumber(const QJsonValue& value) {
    return value.isDouble() && std::isfinite(value.toDouble());
}

QString text(const QJsonObject& object, const QString& key, bool& ok) {
    return required<QString>(object.value(key), ok, isString, toText);
}

bool boolean(const QJsonObject& object, const QString& key, bool& ok) {
    return required<bool>(
        object.value(key), ok, [](const QJsonValue& value) { return value.isBool(); },
        [](const QJsonValue& value) { return value.toBool(); });
}

qint64 integer(const QJsonObject& object, const QString& key, bool& ok, qint64 min, qint64 max) {
    return required<qint64>(
        object.value(key), ok, [min, max](const QJsonValue& value) { return isInteger(value, min, max); },
        toInteger);
}

double number(const QJsonObject& object, const QString& key, bool& ok) {
    return required<double>(object.value(key), ok, isFiniteNumber, toNumber);
}

QDateTime isoDate(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    QDateTime parsed;
    if (value.isString())
        parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        ok = false;
        return {};
    }
    return parsed.toUTC();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& ok) {
    return optional<QString>(object.value(key), ok, isString, toText);
}

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, bool& ok, qint64 min,
                                      qint64 max) {
    return optional<qint64>(
        object.value(key), ok, [min, max](const QJsonValue& value) { return isInteger(value, min, max); },
        toInteger);
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, bool& ok) {
    return optional<double>(object.value(key), ok, isFiniteNumber, toNumber);
}

QString internetDateText(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> internetDateFromText(const QString& text) {
    // Exactly "yyyy-MM-ddTHH:mm:ssZ" in ASCII digits; the parse then checks the calendar.
    static constexpr char16_t pattern[] = u"dddd-dd-ddTdd:dd:ddZ";
    constexpr qsizetype length = std::size(pattern) - 1;
    if (text.size() != length)
        return std::nullopt;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        if (pattern[i] == u'd' ? (c < u'0' || c > u'9') : c != pattern[i])
            return std::nullopt;
    }
    const auto number = [&text](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    // Read as UTC from the start: a time read as local first fails in the hour a clock
    // change skips, and costs a look at the system's zone for every date of a large file.
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    static const QTimeZone utc = QTimeZone::utc();
    return QDateTime(day, time, utc);
}

QDateTime internetDate(const QJsonObject& object, const QString& key, bool& ok) {
    const QJsonValue value = object.value(key);
    std::optional<QDateTime> date;
    if (value.isString())
        date = internetDateFromText(value.toString());
    if (!date) {
        ok = false;
        return {};
    }
    return *date;
}

double toReferenceSeconds(const QDateTime& date) {
    const qint64 msecs = date.toMSecsSinceEpoch() - referenceDateOffsetSeconds * 1000;
    return static_cast<double>(msecs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // Checked in seconds first: the milliseconds of a huge value do not fit 64 bits.
    const double sinceEpoch = seconds + static_cast<double>(referenceDateOffsetSeconds);
    if (!std::isfinite(sinceEpoch) || sinceEpoch < static_cast<double>(earliestMSecs) / 1000.0 - 1.0 ||
        sinceEpoch > static_cast<double>(latestMSecs) / 1000.0 + 1.0)
        return {};
    // QDateTime keeps milliseconds; rounding (not truncating) makes x.123 come back as x.123.
    const auto msecs =
        static_cast<qint64>(std::llround(seconds * 1000.0)) + referenceDateOffsetSeconds * 1000;
    if (msecs < earliestMSecs || msecs > latestMSecs)
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
}

QDateTime referenceDate(const QJsonObject& object, const QString& key, bool& ok) {
    bool found = true;
    const double seconds = number(object, key, found);
    const QDateTime date = found ? fromReferenceSeconds(seconds) : QDateTime();
    if (!date.isValid())
        ok = false;
    return date;
}

std::optional<QByteArray> optionalBytes(const QJsonObject& object, const QString& key, bool& ok) {
    const std::optional<QString> encoded = optionalText(object, key, ok);
    if (!encoded)
        return std::nullopt;
    auto bytes = strictBase64(encoded->toLatin1());
    if (!bytes)
        ok = false;
    return bytes;
}

std::optional<QByteArray> strictBase64(QByteArrayView text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Read in place: the text can be a large image inside a larger document.
    const QByteArray view = QByteArray::fromRawData(text.data(), text.size());
    auto result = QByteArray::fromBase64Encoding(view, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace velmor::strictjson
