#include "imports/PlaylistFileViewModel.h"

#include "imports/PlaylistFilePanel.h"

#include <QPointer>

namespace velmor {

PlaylistFileViewModel::PlaylistFileViewModel(Event event, PlaylistImportLoop::ServiceAccess service,
                                             M3U8PlaylistImporter importer,
                                             std::shared_ptr<PlaylistFilePanel> panel, QObject* parent)
    : AddTracksViewModel(std::move(event), std::move(service), parent), importer_(importer),
      panel_(std::move(panel)) {}

QString PlaylistFileViewModel::selectedFileName() const {
    return selectedFileURL_ ? selectedFileURL_->fileName() : QString();
}

void PlaylistFileViewModel::chooseFile() {
    if (!canChooseFile() || !panel_)
        return;
    // The panel runs its own event loop: the sheet may close, or a run end, meanwhile.
    const QPointer<PlaylistFileViewModel> self(this);
    const std::optional<QUrl> picked = panel_->runModal(panelMessage);
    if (!self || !picked || !self->mayLoad())
        return;
    selectedFileURL_ = picked;
    Q_EMIT selectedFileURLChanged();
    loadPlaylist(*picked);
}

void PlaylistFileViewModel::loadPlaylist(const QUrl& fileURL) {
    runLoad([importer = importer_, fileURL] { return loadedFrom(importer.importPlaylist(fileURL)); });
}

} // namespace velmor
