#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velmor::base64 {

// Appends the standard Base64 text of `bytes` (RFC 4648 alphabet, "=" padding, no line
// breaks) straight into `out`, without a temporary copy of the image.
void append(QByteArray& out, QByteArrayView bytes);

} // namespace velmor::base64
