#pragma once

#include "imports/PlaylistImportViewModel.h"

#include <QObject>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace velmor {

// The link field of a sheet that loads a pasted playlist link, over the sheet's state
// (whose loads it starts). The reader of the link is the loader it is given.
class PlaylistLinkViewModel : public QObject {
    Q_OBJECT

public:
    // Reads the link exactly as typed, until cancelled; fails with the reader's error.
    using Loader = std::function<QCoro::Task<LoadedPlaylist>(QString link, CancellationToken cancel)>;

    // A child of the sheet's state.
    PlaylistLinkViewModel(PlaylistImportViewModel& sheet, Loader loader);

    const QString& playlistURL() const { return playlistURL_; }
    void setPlaylistURL(const QString& link);

    // The "Load" button: a link typed, no load running, and the sheet loading now.
    bool canLoad() const { return !playlistURL_.isEmpty() && !sheet_.isLoading() && sheet_.mayLoad(); }
    // Loads the link as typed, blanks included (the button's action).
    void loadPlaylist();
    // Return in the field: loads unless the field is empty, also while a load runs (the
    // newest load decides).
    void submitField();

Q_SIGNALS:
    void playlistURLChanged();

private:
    PlaylistImportViewModel& sheet_;
    Loader loader_;
    QString playlistURL_;
};

} // namespace velmor
