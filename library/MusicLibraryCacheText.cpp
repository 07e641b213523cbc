#include "library/MusicLibraryCacheText.h"

#include "platform/json/StrictJson.h"

#include <charconv>
#include <cstdio>

namespace velmor::cachetext {

namespace {

void appendString(QByteArray& out, QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto ch = static_cast<unsigned char>(utf8[i]);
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
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendInteger(QByteArray& out, qint64 value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// Standard Base64 straight into the output, without a temporary copy of the image.
void appendBase64(QByteArray& out, const QByteArray& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const qsizetype start = out.size();
    const qsizetype length = bytes.size();
    out.resize(start + (length + 2) / 3 * 4);
    char* target = out.data() + start;
    const auto* source = reinterpret_cast<const unsigned char*>(bytes.constData());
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

void appendKey(QByteArray& out, const char* key, bool first = false) {
    if (!first)
        out.append(',');
    out.append('"');
    out.append(key);
    out.append("\":");
}

} // namespace

void appendFileText(QByteArray& out, const MusicLibraryFile& file) {
    out.append('{');
    appendKey(out, "id", true);
    appendString(out, file.id);
    appendKey(out, "filePath");
    appendString(out, file.filePath);
    appendKey(out, "fileName");
    appendString(out, file.fileName);
    appendKey(out, "title");
    appendString(out, file.title);
    appendKey(out, "artist");
    appendString(out, file.artist);
    if (file.album) {
        appendKey(out, "album");
        appendString(out, *file.album);
    }
    if (file.duration) {
        appendKey(out, "duration");
        appendNumber(out, *file.duration);
    }
    if (file.bpm) {
        appendKey(out, "bpm");
        appendInteger(out, *file.bpm);
    }
    appendKey(out, "fileSize");
    appendInteger(out, file.fileSize);
    appendKey(out, "lastModified");
    appendNumber(out, strictjson::toReferenceSeconds(file.lastModified));
    if (file.artworkData) {
        appendKey(out, "artworkData");
        out.append('"');
        appendBase64(out, *file.artworkData); // the Base64 alphabet needs no escaping
        out.append('"');
    }
    out.append('}');
}

void appendClosing(QByteArray& out, const QString& libraryPath, const QDateTime& lastScanned,
                   qint64 totalFiles) {
    out.append(']');
    appendKey(out, "libraryPath");
    appendString(out, libraryPath);
    appendKey(out, "lastScanned");
    appendNumber(out, strictjson::toReferenceSeconds(lastScanned));
    appendKey(out, "totalFiles");
    appendInteger(out, totalFiles);
    out.append('}');
}

qsizetype estimatedSize(const MusicLibraryFile& file) {
    return 512 + (file.artworkData ? file.artworkData->size() * 4 / 3 + 4 : 0);
}

} // namespace velmor::cachetext
