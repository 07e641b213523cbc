#include "library/MusicLibraryCacheText.h"

#include "library/Base64Text.h"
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

void appendKey(QByteArray& out, const char* key, bool first = false) {
    if (!first)
        out.append(',');
    out.append('"');
    out.append(key);
    out.append("\":");
}

} // namespace

TextRange appendFileText(QByteArray& out, const MusicLibraryFile& file, std::optional<QByteArrayView> picture,
                         ArtworkText text) {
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
    TextRange artwork;
    if (picture || file.artworkData) {
        appendKey(out, "artworkData");
        out.append('"'); // the Base64 alphabet needs no escaping
        artwork.start = out.size();
        if (picture)
            base64::append(out, *picture);
        else if (text == ArtworkText::written)
            file.artworkData->appendBase64(out);
        artwork.length = out.size() - artwork.start;
        if (text == ArtworkText::gap && file.artworkData)
            artwork.length = file.artworkData->base64Length();
        out.append('"');
    }
    out.append('}');
    return artwork;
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

qsizetype estimatedSize(qsizetype artworkBytes) {
    return 512 + (artworkBytes + 2) / 3 * 4;
}

} // namespace velmor::cachetext
