#pragma once

#include "sources/M3U8Parser.h"
#include "sources/M3U8PlaylistData.h"

#include <QUrl>
#include <qcoro/qcorotask.h>

namespace velmor {

// Reads an M3U8 or M3U playlist file, chosen by the DJ, into its entries. Reads only the
// file's text: the media files it names are never opened or checked. Holds no state;
// each sheet keeps its own. Main thread.
class M3U8PlaylistImporter {
public:
    // The playlist of a local file. Fails only with M3U8ImportError: fileReadError (the
    // file cannot be read, or is not UTF-8 text; no other encoding is tried), emptyFile (no
    // characters at all), noTracksFound (no path line).
    QCoro::Task<M3U8PlaylistData> importPlaylist(QUrl fileUrl) const;

    // The entries of a file's text; logs "📥 Parsed <n> tracks from M3U8 file". Never fails.
    static QList<M3U8Track> parseM3U8(QStringView text);
    static ArtistAndTitle splitArtistAndTitle(const std::optional<QString>& info, QStringView pathLine) {
        return M3U8Parser::splitArtistAndTitle(info, pathLine);
    }
};

} // namespace velmor
