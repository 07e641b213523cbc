#include "platform/json/StrictJson.h"

#include <QJsonValue>
#include <QTimeZone>
#include <cmath>

namespace velmor::strictjson {

namespace {

bool isInteger(const QJsonValue& value) {
    // toInteger gives its default for a fractional number, so two defaults tell it apart.
    return value.isDouble() && value.toInteger(0) == value.toInteger(1);
}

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

// The same for an optional key: missing or null is absent.
template <typename T, typename Accepts, typename Convert>
std::optional<T> optional(const QJsonValue& value, bool& ok, Accepts accepts, Convert convert) {
    if (isAbsent(value))
        return std::nullopt;
    return required<T>(value, ok, accepts, convert);
}

const auto isString = [](const QJsonValue& value) { return value.isString(); };
const auto isNumber = [](const QJsonValue& value) { return value.isDouble(); };
const auto toText = [](const QJsonValue& value) { return value.toString(); };
const auto toInteger = [](const QJsonValue& value) { return value.toInteger(); };
const auto toNumber = [](const QJsonValue& value) { return value.toDouble(); };

} // namespace

QJsonValue isoDateValue(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text) {
    if (text)
        object.insert(key, *text);
}

QString text(const QJsonObject& object, const QString& key, bool& ok) {
    return required<QString>(object.value(key), ok, isString, toText);
}

bool boolean(const QJsonObject& object, const QString& key, bool& ok) {
    return required<bool>(
        object.value(key), ok, [](const QJsonValue& value) { return value.isBool(); },
        [](const QJsonValue& value) { return value.toBool(); });
}

qint64 integer(const QJsonObject& object, const QString& key, bool& ok) {
    return required<qint64>(object.value(key), ok, isInteger, toInteger);
}

double number(const QJsonObject& object, const QString& key, bool& ok) {
    return required<double>(object.value(key), ok, isNumber, toNumber);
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

std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, bool& ok) {
    return optional<qint64>(object.value(key), ok, isInteger, toInteger);
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, bool& ok) {
    return optional<double>(object.value(key), ok, isNumber, toNumber);
}

double toReferenceSeconds(const QDateTime& date) {
    const qint64 msecs = date.toMSecsSinceEpoch() - referenceDateOffsetSeconds * 1000;
    return static_cast<double>(msecs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // QDateTime keeps milliseconds; rounding (not truncating) makes x.123 come back as x.123.
    const auto msecs = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceDateOffsetSeconds * 1000, Qt::UTC);
}

QDateTime referenceDate(const QJsonObject& object, const QString& key, bool& ok) {
    bool found = true;
    const double seconds = number(object, key, found);
    if (!found || !std::isfinite(seconds)) {
        ok = false;
        return {};
    }
    return fromReferenceSeconds(seconds);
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
