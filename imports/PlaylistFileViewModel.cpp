#include "imports/PlaylistFileViewModel.h"

#include "imports/PlaylistFilePanel.h"

#include <QPointer>

namespace velmor {

PlaylistFileViewModel::PlaylistFileViewModel(PlaylistImportViewModel& sheet, M3U8PlaylistImporter importer,
                                             std::shared_ptr<PlaylistFilePanel> panel, PanelTexts panelTexts)
    : QObject(&sheet), sheet_(sheet), importer_(importer), panel_(std::move(panel)),
      panelTexts_(std::move(panelTexts)) {}

QString PlaylistFileViewModel::selectedFileName() const {
    return selectedFileURL_ ? selectedFileURL_->fileName() : QString();
}

void PlaylistFileViewModel::chooseFile() {
    if (!canChooseFile() || !panel_)
        return;
    // The panel runs its own event loop: the sheet may close, or a run start, meanwhile.
    const QPointer<PlaylistFileViewModel> self(this);
    const std::optional<QUrl> picked = panel_->runModal(panelTexts_.message, panelTexts_.prompt);
    if (!self || !picked || !sheet_.mayLoad())
        return;
    selectedFileURL_ = picked;
    Q_EMIT selectedFileURLChanged();
    loadPlaylist(*picked);
}

void PlaylistFileViewModel::loadPlaylist(const QUrl& fileURL) {
    sheet_.runLoad([importer = importer_, fileURL] { return loadedFrom(importer.importPlaylist(fileURL)); });
}

} // namespace velmor
