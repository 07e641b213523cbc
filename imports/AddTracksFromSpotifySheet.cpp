#include "imports/AddTracksFromSpotifySheet.h"

#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/Colors.h"
#include "sources/PlaylistSources.h"
#include "sources/SpotifyImportError.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QCoro::Task<LoadedPlaylist> readLink(SpotifyPlaylistImporter importer, QString link) {
    const std::optional<QString> playlistId = importer.extractPlaylistID(link);
    if (!playlistId)
        throw SpotifyImportError::missingPlaylistID();
    const SpotifyPlaylistData playlist = co_await importer.fetchPlaylist(*playlistId);
    LoadedPlaylist loaded = LoadedPlaylist::from(playlist);
    co_return loaded;
}

PlaylistLinkViewModel* makeModel(Event event, const AddTracksServices& services) {
    SpotifyPlaylistImporter importer = services.sources->spotify();
    return new PlaylistLinkViewModel(std::move(event), services.service, [importer](QString link) {
        return readLink(importer, std::move(link));
    });
}

} // namespace

AddTracksFromSpotifySheet::AddTracksFromSpotifySheet(Event event, const AddTracksServices& services,
                                                     QWidget* parent)
    : PlaylistLinkSheet(
          makeModel(std::move(event), services),
          Look{u"music.note.list"_s, style::color::green(), u"Import from Spotify"_s, u"music.note.list"_s},
          LinkTexts{u"Paste Spotify playlist URL"_s, u"https://"_s +
                                                         services.sources->config().spotifyWebDomain +
                                                         u"/playlist/37i9dQZF1DXcBWIGoYBM5M"_s},
          services.artworkNetwork, parent) {
    setObjectName(u"addTracksFromSpotify"_s);
}

} // namespace velmor
