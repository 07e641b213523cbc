#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// Strict readers and writers of the library's stored JSON forms (the library cache file
// and the saved file choices): dates are seconds since 2001-01-01T00:00:00Z, bytes are
// standard Base64, a required key that is missing, null or of another kind rejects the
// whole document.
namespace velmor::libraryjson {

// Seconds between 1970-01-01 and the reference date 2001-01-01 (both UTC).
inline constexpr qint64 referenceDateOffsetSeconds = 978307200;

double toReferenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);

// Each sets ok to false when the key is missing, null or of another kind.
QString text(const QJsonObject& object, const QString& key, bool& ok);
qint64 integer(const QJsonObject& object, const QString& key, bool& ok);
double number(const QJsonObject& object, const QString& key, bool& ok);
QDateTime date(const QJsonObject& object, const QString& key, bool& ok);

// Absent when the key is missing or null; a value of another kind sets ok to false.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key, bool& ok);
std::optional<qint64> optionalInteger(const QJsonObject& object, const QString& key, bool& ok);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key, bool& ok);
// Base64 text; text that is not valid standard Base64 sets ok to false.
std::optional<QByteArray> optionalBytes(const QJsonObject& object, const QString& key, bool& ok);

// Decodes standard Base64 (RFC 4648 alphabet, "=" padding); nothing for any other text,
// line breaks and blanks included.
std::optional<QByteArray> strictBase64(QByteArrayView text);

} // namespace velmor::libraryjson
