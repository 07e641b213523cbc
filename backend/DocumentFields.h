#pragma once

#include "platform/firestore/Value.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Field readers shared by the document parsers: a field counts only when it holds the
// expected kind. An integer field takes a whole number: an integer, or a double without
// fraction (3.0); 2.5, texts and booleans count as missing.
namespace velmor {

// Truncated to the millisecond (see Event).
QDateTime toDateTime(const firestore::Timestamp& timestamp);

std::optional<QString> textField(const firestore::MapValue& data, const char* key);
std::optional<qint64> integerField(const firestore::MapValue& data, const char* key);
std::optional<bool> boolField(const firestore::MapValue& data, const char* key);
std::optional<QDateTime> dateField(const firestore::MapValue& data, const char* key);

} // namespace velmor
