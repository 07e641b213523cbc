#include "library/Base64Text.h"

namespace velmor::base64 {

void append(QByteArray& out, QByteArrayView bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype start = out.size();
    const qsizetype length = bytes.size();
    out.resize(start + (length + 2) / 3 * 4);
    char* target = out.data() + start;
    const auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    for (; i + 2 < length; i += 3) {
        const unsigned value = (unsigned(source[i]) << 16) | (unsigned(source[i + 1]) << 8) | source[i + 2];
        *target++ = alphabet[(value >> 18) & 63];
        *target++ = alphabet[(value >> 12) & 63];
        *target++ = alphabet[(value >> 6) & 63];
        *target++ = alphabet[value & 63];
    }
    if (i < length) {
        const unsigned value =
            (unsigned(source[i]) << 16) | (i + 1 < length ? unsigned(source[i + 1]) << 8 : 0U);
        *target++ = alphabet[(value >> 18) & 63];
        *target++ = alphabet[(value >> 12) & 63];
        *target++ = i + 1 < length ? alphabet[(value >> 6) & 63] : '=';
        *target++ = '=';
    }
}

} // namespace velmor::base64
