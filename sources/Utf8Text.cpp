/*
 * Decodes bytes as UTF-8, giving nothing once the decoder reports any error.
 */
#include "sources/Utf8Text.h"

#include <QStringDecoder>

namespace velmor {

std::optional<QString> strictUtf8(QByteArrayView bytes) {
    // Stateless keeps no partial sequence between calls, so a truncated tail counts as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace velmor
