#pragma once

#include "imports/AddTracksViewModel.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace velmor {

// The state of a sheet that loads a pasted playlist link: the link field besides what
// every add-tracks sheet holds. The reader of the link is the loader it is given.
class PlaylistLinkViewModel : public AddTracksViewModel {
    Q_OBJECT

public:
    // Reads the link exactly as typed; fails with the reader's error.
    using Loader = std::function<QCoro::Task<LoadedPlaylist>(QString link)>;

    PlaylistLinkViewModel(Event event, PlaylistImportLoop::ServiceAccess service, Loader loader,
                          QObject* parent = nullptr);

    const QString& playlistURL() const { return playlistURL_; }
    void setPlaylistURL(const QString& link);

    // The "Load" button: a link typed, no load running and no import going.
    bool canLoad() const { return !playlistURL_.isEmpty() && !isLoading() && mayLoad(); }
    // Loads the link as typed, blanks included (the button's action).
    void loadPlaylist();
    // Return in the field: loads unless the field is empty, also while a load runs (the
    // newest load decides).
    void submitField();

Q_SIGNALS:
    void playlistURLChanged();

private:
    Loader loader_;
    QString playlistURL_;
};

} // namespace velmor
