#include "imports/AddTracksFromSpotifySheet.h"

#include "platform/style/Colors.h"
#include "sources/PlaylistSources.h"
#include "sources/SpotifyImportError.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The id comes from the link first: without one, nothing is sent.
QCoro::Task<LoadedPlaylist> readLink(SpotifyPlaylistImporter importer, QString link) {
    const std::optional<QString> playlistId = importer.extractPlaylistID(link);
    if (!playlistId)
        throw SpotifyImportError::missingPlaylistID();
    QCoro::Task<LoadedPlaylist> reading = loadedFrom(importer.fetchPlaylist(*playlistId));
    LoadedPlaylist loaded = co_await reading;
    co_return loaded;
}

} // namespace

AddTracksFromSpotifySheet::AddTracksFromSpotifySheet(Event event, const AddTracksServices& services,
                                                     QWidget* parent)
    : PlaylistLinkSheet(
          std::move(event), services,
          [importer = services.sources->spotify()](QString link) {
              return readLink(importer, std::move(link));
          },
          Look{u"music.note.list"_s, style::color::green(), u"Import from Spotify"_s, u"music.note.list"_s},
          LinkTexts{u"Paste Spotify playlist URL"_s, u"https://"_s +
                                                         services.sources->config().spotifyWebDomain +
                                                         u"/playlist/37i9dQZF1DXcBWIGoYBM5M"_s},
          parent) {
    setObjectName(u"addTracksFromSpotify"_s);
}

} // namespace velmor
