#pragma once

#include "sources/M3U8Track.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace velmor {

struct ArtistAndTitle {
    QString artist;
    QString title;

    bool operator==(const ArtistAndTitle&) const = default;
};

// The text rules of M3U8/M3U playlist files, without any file or log: lines split at
// every line break (LF, VT, FF, CR, NEL, LS, PS) and trimmed of blanks (tabs and every
// Unicode space); "#EXTM3U" and other "#" lines ignored; "#EXTINF:" keeps what follows
// its first comma as the info of the next path line; every other line is a path line and
// one entry.
class M3U8Parser {
public:
    static inline const QString unknownArtist = QStringLiteral("Unknown Artist");

    // The entries in file order (possibly none), each with a fresh id.
    static QList<M3U8Track> parse(QStringView text);

    // An entry's artist and title. With an info that holds " - ", the info split there
    // (the first piece is the artist, the rest the title); with any other non-empty info,
    // that info is the title. Otherwise the file name of the path line, without folders and
    // a media or playlist extension, is split the same way, or is the title. A folder never
    // becomes the artist.
    static ArtistAndTitle splitArtistAndTitle(const std::optional<QString>& info, QStringView pathLine);
};

} // namespace velmor
