/*
 * Encodes bytes as standard padded Base64 and writes them straight into the end of the caller's
 * buffer. A table built at compile time maps each 12-bit value to its two output characters, so
 * each full group of three bytes needs two lookups. A tail of one or two bytes is encoded one
 * character at a time, with '=' padding.
 */
#include "library/Base64Text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace velmor::base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value: half a group of three bytes per lookup.
constexpr auto pairs = [] {
    // Entry 2v holds the character for v's high six bits and entry 2v+1 the character for its low
    // six bits.
    std::array<char, 2 * 4096> table{};
    for (int value = 0; value < 4096; ++value) {
        table[static_cast<std::size_t>(2 * value)] = alphabet[value >> 6];
        table[static_cast<std::size_t>(2 * value + 1)] = alphabet[value & 63];
    }
    return table;
}();

} // namespace

void append(QByteArray& out, QByteArrayView bytes) {
    const qsizetype start = out.size();
    const qsizetype length = bytes.size();
    // Four characters for each started group of three bytes: 4 input bytes grow the buffer by
    // (4+2)/3*4 = 8.
    out.resize(start + (length + 2) / 3 * 4);
    char* target = out.data() + start;
    const auto* source = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    for (; i + 2 < length; i += 3) {
        const unsigned value = (unsigned(source[i]) << 16) | (unsigned(source[i + 1]) << 8) | source[i + 2];
        // "Man" gives the value 0x4D616E. Its high 12 bits (1238) produce "TW" and its low 12 bits
        // (366) produce "Fu".
        std::memcpy(target, &pairs[2 * (value >> 12)], 2);
        std::memcpy(target + 2, &pairs[2 * (value & 0xFFF)], 2);
        target += 4;
    }
    // One leftover byte produces two characters and "==", and two leftover bytes produce three
    // characters and "=". For example, "M" becomes "TQ==".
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
