#include "imports/PlaylistLinkViewModel.h"

namespace velmor {

PlaylistLinkViewModel::PlaylistLinkViewModel(Event event, PlaylistImportLoop::ServiceAccess service,
                                             Loader loader, QObject* parent)
    : AddTracksViewModel(std::move(event), std::move(service), parent), loader_(std::move(loader)) {}

void PlaylistLinkViewModel::setPlaylistURL(const QString& link) {
    if (playlistURL_ == link)
        return;
    playlistURL_ = link;
    Q_EMIT playlistURLChanged();
}

void PlaylistLinkViewModel::loadPlaylist() {
    runLoad([loader = loader_, link = playlistURL_] { return loader(link); });
}

void PlaylistLinkViewModel::submitField() {
    if (!playlistURL_.isEmpty())
        loadPlaylist();
}

} // namespace velmor
