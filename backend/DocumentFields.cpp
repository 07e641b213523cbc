/*
 * Reads typed fields out of a database document map, returning nullopt whenever a key is missing
 * or holds another kind. Timestamps become UTC QDateTime at millisecond precision.
 */
#include "backend/DocumentFields.h"

#include <QTimeZone>
#include <cmath>

namespace velmor {

namespace {

// Looks the key up and asks the stored value for a T, so a missing key and a mistyped value both
// give nullptr.
template <typename T> const T* fieldOf(const firestore::MapValue& data, const char* key) {
    auto it = data.find(key);
    return it == data.end() ? nullptr : it->second.get<T>();
}

} // namespace

QDateTime toDateTime(const firestore::Timestamp& timestamp) {
    // Nanoseconds are integer-divided: seconds 10 with nanos 123456789 gives 10123 ms, and the
    // remainder is dropped.
    return QDateTime::fromMSecsSinceEpoch(timestamp.seconds * 1000 + timestamp.nanos / 1'000'000,
                                          QTimeZone::utc());
}

std::optional<QString> textField(const firestore::MapValue& data, const char* key) {
    if (auto* value = fieldOf<std::string>(data, key))
        return QString::fromStdString(*value);
    return std::nullopt;
}

std::optional<qint64> integerField(const firestore::MapValue& data, const char* key) {
    if (auto* value = fieldOf<std::int64_t>(data, key))
        return *value;
    // Another client may store a count as a double: a whole one still counts.
    if (auto* value = fieldOf<double>(data, key)) {
        // 2^63 is exactly representable as a double, so the upper bound is strict. 2^63 itself is
        // rejected and the cast to qint64 stays defined.
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (std::trunc(*value) == *value && *value >= -limit && *value < limit)
            return static_cast<qint64>(*value);
    }
    return std::nullopt;
}

std::optional<bool> boolField(const firestore::MapValue& data, const char* key) {
    if (auto* value = fieldOf<bool>(data, key))
        return *value;
    return std::nullopt;
}

std::optional<QDateTime> dateField(const firestore::MapValue& data, const char* key) {
    if (auto* value = fieldOf<firestore::Timestamp>(data, key))
        return toDateTime(*value);
    return std::nullopt;
}

} // namespace velmor
