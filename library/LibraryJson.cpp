/*
 * Converts the library's JSON values: dates stored as seconds from a fixed reference offset, and
 * byte fields stored as strict Base64 text. The readers never set ok back to true; they only lower
 * it on failure, so a caller can check one flag after many reads.
 */
#include "library/LibraryJson.h"

#include <QJsonValue>
#include <QTimeZone>
#include <cmath>

namespace velmor::libraryjson {

double toReferenceSeconds(const QDateTime& date) {
    // For example, a date 1.5 s after the reference offset gives 1.5.
    const qint64 msecs = date.toMSecsSinceEpoch() - referenceDateOffsetSeconds * 1000;
    return static_cast<double>(msecs) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds) {
    // QDateTime keeps milliseconds; rounding (not truncating) makes x.123 come back as x.123.
    const auto msecs = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(msecs + referenceDateOffsetSeconds * 1000, Qt::UTC);
}

QDateTime date(const QJsonObject& object, const QString& key, bool& ok) {
    bool found = true;
    const double seconds = number(object, key, found);
    // A missing number, or one that is NaN or infinite, clears ok and returns a null date.
    if (!found || !std::isfinite(seconds)) {
        ok = false;
        return {};
    }
    return fromReferenceSeconds(seconds);
}

std::optional<QByteArray> optionalBytes(const QJsonObject& object, const QString& key, bool& ok) {
    const std::optional<QString> encoded = optionalText(object, key, ok);
    // An absent key yields nothing without this function touching ok.
    if (!encoded)
        return std::nullopt;
    // Text outside Latin-1 cannot turn into valid Base64, so the strict decode below rejects it.
    auto bytes = strictBase64(encoded->toLatin1());
    if (!bytes)
        ok = false;
    return bytes;
}

std::optional<QByteArray> strictBase64(QByteArrayView text) {
    // Only padded text is accepted: "TQ" (2 characters) fails while "TQ==" passes.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Read in place: the text can be a large image inside a larger document.
    const QByteArray view = QByteArray::fromRawData(text.data(), text.size());
    // Any character outside the alphabet or misplaced padding aborts the decode, and the function
    // returns nothing.
    auto result = QByteArray::fromBase64Encoding(view, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace velmor::libraryjson
