/*
 * Appends JSON text to a byte buffer: strings as quoted UTF-8 with escapes, and doubles and
 * integers in the shortest form std::to_chars writes.
 */
#include "platform/json/JsonText.h"

#include <charconv>
#include <cstdio>

namespace velmor::jsontext {

void appendString(QByteArray& out, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto ch = static_cast<unsigned char>(utf8[i]);
        // Runs of plain bytes, including every UTF-8 multibyte sequence (bytes 0x80 and up), are
        // copied in one append; only quotes, backslashes and bytes below 0x20 break a run.
        if (ch >= 0x20 && ch != '"' && ch != '\\')
            continue;
        out.append(utf8.constData() + plainStart, i - plainStart);
        plainStart = i + 1;
        switch (ch) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
            out.append(escaped);
        }
        }
    }
    out.append(utf8.constData() + plainStart, utf8.size() - plainStart);
    out.append('"');
}

void appendNumber(QByteArray& out, double value) {
    char buffer[32];
    // Without a format, to_chars writes the shortest text that reads back as the same double,
    // which fits in 32 bytes.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendInteger(QByteArray& out, qint64 value) {
    char buffer[24];
    // 24 bytes hold the 20 characters of the most negative qint64, -9223372036854775808.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

} // namespace velmor::jsontext
