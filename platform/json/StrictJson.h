#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <limits>
#include <optional>

// Strict readers and writers of the JSON the program stores and receives: a key of the
// wrong kind is a decoding failure, a missing optional key reads as absent. Each reader
// sets ok to false when a required key is missing, null or of another kind, and leaves it
// untouched otherwise, so one flag collects a whole record's failures. A number outside
// the range of what it stands for is refused the same way, never wrapped or clamped.
namespace velmor::strictjson {

inline constexpr qint64 minInteger = std::numeric_limits<qint64>::min();
inline constexpr qint64 maxInteger = std::numeric_limits<qint64>::max();

QString text(const QJsonObject& object, const QString& key, bool& ok);
bool boolean(const QJsonObject& object, const QString& key, bool& ok);
// A whole number within [min, max] (a 64-bit integer unless narrowed).
qint64 integer(const QJsonObject& object, const QString& key, bool& ok, qint64 min = minInteger,
               qint64 max = maxInteger);
// A finite number.
double number(const QJsonObject& object, const QString& key, bool& ok);
// Absent when the key is missing or null; a value of another kind, or out of range, sets
// ok to false and reads as absent.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& ok);
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, bool& ok,
                                      qint64 min = minInteger, qint64 max = maxInteger);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, bool& ok);

// The checks themselves, for values that are not members of an object.
bool isInteger(const QJsonValue& value, qint64 min = minInteger, qint64 max = maxInteger);
bool isFiniteNumber(const QJsonValue& value);

void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text);

// Dates as ISO-8601 text with milliseconds, in UTC.
QJsonValue isoDateValue(const QDateTime& date);
QDateTime isoDate(const QJsonObject& object, const QString& key, bool& ok);

// Dates as internet date-time text (RFC 3339) in UTC with whole seconds and "Z", e.g.
// 2025-06-14T21:05:09Z; any other form (fractions, offsets, no zone) does not read.
QString internetDateText(const QDateTime& date);
std::optional<QDateTime> internetDateFromText(const QString& text);
QDateTime internetDate(const QJsonObject& object, const QString& key, bool& ok);

// Dates as seconds since the reference date 2001-01-01T00:00:00Z. Only years 1 to 9999
// are dates: seconds outside them (or not finite) give an invalid QDateTime.
inline constexpr qint64 referenceDateOffsetSeconds = 978307200; // 1970 → 2001, in seconds
double toReferenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);
QDateTime referenceDate(const QJsonObject& object, const QString& key, bool& ok);

// Bytes as standard Base64 text; text that is not valid standard Base64 sets ok to false.
std::optional<QByteArray> optionalBytes(const QJsonObject& object, const QString& key, bool& ok);
// Decodes standard Base64 (RFC 4648 alphabet, "=" padding); nothing for any other text,
// line breaks and blanks included.
std::optional<QByteArray> strictBase64(QByteArrayView text);

} // namespace velmor::strictjson
