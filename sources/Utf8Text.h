#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace velmor {

// The bytes as text when they are valid UTF-8 (a byte-order mark at the start is dropped);
// nothing for any invalid, overlong or truncated sequence.
std::optional<QString> strictUtf8(QByteArrayView bytes);

} // namespace velmor
