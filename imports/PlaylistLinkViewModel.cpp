/*
 * Keeps the typed link and starts loads through the sheet's runLoad with the given loader.
 */
#include "imports/PlaylistLinkViewModel.h"

namespace velmor {

PlaylistLinkViewModel::PlaylistLinkViewModel(PlaylistImportViewModel& sheet, Loader loader)
    : QObject(&sheet), sheet_(sheet), loader_(std::move(loader)) {}

void PlaylistLinkViewModel::setPlaylistURL(const QString& link) {
    // Emits only on a real change, so refreshLink runs once per edit.
    if (playlistURL_ == link)
        return;
    playlistURL_ = link;
    Q_EMIT playlistURLChanged();
}

void PlaylistLinkViewModel::loadPlaylist() {
    // Copies of the loader and the link are captured, so later edits leave a running load
    // unchanged.
    sheet_.runLoad([loader = loader_, link = playlistURL_](CancellationToken cancel) {
        return loader(link, std::move(cancel));
    });
}

void PlaylistLinkViewModel::submitField() {
    if (!playlistURL_.isEmpty())
        loadPlaylist();
}

} // namespace velmor
