#include "imports/AddTracksFromAppleMusicSheet.h"

#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/Colors.h"
#include "sources/PlaylistSources.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QCoro::Task<LoadedPlaylist> readLink(AppleMusicPlaylistImporter importer, QString link) {
    const AppleMusicPlaylistData playlist = co_await importer.importPlaylist(std::move(link));
    LoadedPlaylist loaded = LoadedPlaylist::from(playlist);
    co_return loaded;
}

PlaylistLinkViewModel* makeModel(Event event, const AddTracksServices& services) {
    AppleMusicPlaylistImporter importer = services.sources->appleMusic();
    return new PlaylistLinkViewModel(std::move(event), services.service, [importer](QString link) {
        return readLink(importer, std::move(link));
    });
}

} // namespace

AddTracksFromAppleMusicSheet::AddTracksFromAppleMusicSheet(Event event, const AddTracksServices& services,
                                                           QWidget* parent)
    : PlaylistLinkSheet(makeModel(std::move(event), services),
                        Look{u"music.note.list"_s, style::color::pink(), u"Import from Apple Music"_s,
                             u"music.note.list"_s},
                        LinkTexts{u"Paste Apple Music playlist URL"_s,
                                  u"https://"_s + services.sources->config().appleMusicWebDomain +
                                      u"/us/playlist/my-playlist/pl.u-..."_s},
                        services.artworkNetwork, parent) {
    setObjectName(u"addTracksFromAppleMusic"_s);
}

} // namespace velmor
