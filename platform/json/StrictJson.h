#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// Strict readers and writers of the JSON the program stores and receives: a key of the
// wrong kind is a decoding failure, a missing optional key reads as absent. Each reader
// sets ok to false when a required key is missing, null or of another kind, and leaves it
// untouched otherwise, so one flag collects a whole record's failures.
namespace velmor::strictjson {

QString text(const QJsonObject& object, const QString& key, bool& ok);
bool boolean(const QJsonObject& object, const QString& key, bool& ok);
qint64 integer(const QJsonObject& object, const QString& key, bool& ok); // a whole number
double number(const QJsonObject& object, const QString& key, bool& ok);
// Absent when the key is missing or null; a value of another kind sets ok to false.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& ok);
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, bool& ok);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, bool& ok);

void putOptional(QJsonObject& object, const QString& key, const std::optional<QString>& text);

// Dates as ISO-8601 text with milliseconds, in UTC.
QJsonValue isoDateValue(const QDateTime& date);
QDateTime isoDate(const QJsonObject& object, const QString& key, bool& ok);

// Dates as seconds since the reference date 2001-01-01T00:00:00Z.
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
