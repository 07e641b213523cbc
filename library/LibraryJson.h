#pragma once

#include "backend/RecordJson.h"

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

// The kinds the records share; each sets ok to false when a required key is missing, null
// or of another kind, and reads a missing or null optional key as absent.
using recordjson::integer;
using recordjson::number;
using recordjson::optionalInteger;
using recordjson::optionalNumber;
using recordjson::optionalText;
using recordjson::text;

// Seconds since the reference date.
QDateTime date(const QJsonObject& object, const QString& key, bool& ok);
// Base64 text; text that is not valid standard Base64 sets ok to false.
std::optional<QByteArray> optionalBytes(const QJsonObject& object, const QString& key, bool& ok);

// Decodes standard Base64 (RFC 4648 alphabet, "=" padding); nothing for any other text,
// line breaks and blanks included.
std::optional<QByteArray> strictBase64(QByteArrayView text);

} // namespace velmor::libraryjson
