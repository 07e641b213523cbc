#pragma once

#include "library/MusicLibraryFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

// The pieces of the text of "MusicLibraryCache.json", so that it can be written while the
// files are still being read: the file list comes first (key order carries no meaning), the
// cache's own fields, known only at the end of a scan, after it.
namespace velmor::cachetext {

inline constexpr char opening[] = "{\"files\":[";

// Where a piece of text lies in a larger one.
struct TextRange {
    qsizetype start = -1; // -1: nowhere
    qsizetype length = 0;
};

// What a file's JSON object holds as its artwork's text.
enum class ArtworkText {
    written, // the text itself
    gap,     // nothing: the text goes in between (copied there from where it lies), at the
             // range's start
};

// One file's JSON object (its duration must be a finite number). Its artwork is `picture`
// when one is given (bytes fresh from the tag reader), else the record's own. Returns where
// the artwork's Base64 text lies in `out` (for a gap: its length as the record's text).
TextRange appendFileText(QByteArray& out, const MusicLibraryFile& file,
                         std::optional<QByteArrayView> picture = std::nullopt,
                         ArtworkText text = ArtworkText::written);
// Closes the file list and the document with the cache's own fields.
void appendClosing(QByteArray& out, const QString& libraryPath, const QDateTime& lastScanned,
                   qint64 totalFiles);
// About how many bytes the file's text takes with an image of `artworkBytes` bytes.
qsizetype estimatedSize(qsizetype artworkBytes);

} // namespace velmor::cachetext
