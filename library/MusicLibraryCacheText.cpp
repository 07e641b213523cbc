/*
 * Builds the cache file's JSON text by hand, one piece at a time: the opening, each file's object
 * and the closing fields are appended separately, so a writer can emit them as they become ready.
 * appendFileText reports where a record's Base64 artwork sits, so that a caller can find or fill
 * that text later.
 */
#include "library/MusicLibraryCacheText.h"

#include "library/Base64Text.h"
#include "platform/json/JsonText.h"
#include "platform/json/StrictJson.h"

namespace velmor::cachetext {

namespace {

using jsontext::appendInteger;
using jsontext::appendNumber;
using jsontext::appendString;

// The comma goes in front of every key but the first, so no trailing comma ever has to be taken
// back. Keys are written as given, without escaping.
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
    // For a gap without a picture the quotes stay empty, and the returned length, taken from the
    // record's artwork, says how much text belongs at the range's start.
    if (picture || file.artworkData) {
        const qsizetype member = out.size();
        appendKey(out, "artworkData");
        out.append('"'); // the Base64 alphabet needs no escaping
        artwork.start = out.size();
        if (picture) {
            base64::append(out, *picture);
        } else if (text == ArtworkText::written && !file.artworkData->appendBase64(out)) {
            // A cover whose cache file can no longer give it is written as none.
            out.truncate(member);
            out.append('}');
            return {};
        }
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
    // appendKey's leading comma after the bracket separates the cache's fields from the files
    // list, giving ],"libraryPath":…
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
    // Base64 turns every started three bytes into four characters, and 512 leaves room for the
    // other fields. 300 000 bytes give 512 + 100 000 × 4 = 400 512; no image gives 512.
    return 512 + (artworkBytes + 2) / 3 * 4;
}

} // namespace velmor::cachetext
