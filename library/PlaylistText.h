#pragma once

#include "library/MusicLibraryFile.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace velmor {

// The text rules every playlist file the program writes shares, whichever screen writes
// it: CSV fields, single-line M3U entries, whole seconds, and the one atomic write.
class PlaylistText {
public:
    PlaylistText() = delete;

    // A CSV text field. Titles and artists come from guests, so a field that a spreadsheet
    // would run as a formula (it begins with "=", "+", "-", "@", a tab or a carriage return)
    // gets a leading apostrophe. A field holding a comma, a double quote, a line feed or a
    // carriage return (spreadsheets end a row there too) is then written in double quotes
    // with its inner quotes doubled; any other is written as it is.
    static QString csvField(const QString& value);

    // Text for one line of an M3U file, where a line break would end the entry early: each
    // CR LF pair, CR or LF becomes one blank.
    static QString singleLine(QString text);

    // True when the text holds a CR or LF.
    static bool holdsLineBreak(const QString& text);

    // The text with each CR written as a backslash and "r", each LF as a backslash and "n":
    // a path that holds line breaks, as a message names it.
    static QString visibleLineBreaks(QString text);

    // The first line of an extended M3U file, with its line feed.
    static QString m3uHeader();

    // One file's entry of an extended M3U file: "#EXTINF:" with its whole seconds (0 without
    // a usable duration), ",", artist, " - ", title, then its path exactly as stored, each
    // line ending in a line feed. A path holding a line break cannot be written as one
    // entry: it gives the empty text and a warning line.
    static QString m3uEntry(const MusicLibraryFile& file);

    // A duration's whole seconds, truncated toward zero; none without a duration or for one
    // that is not a finite number of seconds a signed 64-bit integer can hold.
    static std::optional<qint64> wholeSeconds(const std::optional<double>& duration);

    // Writes the text as UTF-8 without a byte-order mark through a temporary file in the
    // destination's folder that then replaces the destination (an existing file included),
    // so a failure never leaves a partial or emptied file. Throws a DomainError that names
    // the file and the cause.
    static void writeFile(const QString& text, const QString& destination);
};

} // namespace velmor
