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
    // The panel runs its own event loop: the sheet may close, or a run start, meanwhile, and
    // the sheet (this model with it) may even be destroyed. The panel stays until its dialog
    // returns; the answer is dropped when its sheet is gone.
    const QPointer<PlaylistFileViewModel> self(this);
    const std::shared_ptr<PlaylistFilePanel> panel = panel_;
    const PanelTexts texts = panelTexts_;
    const std::optional<QUrl> picked = panel->runModal(texts.message, texts.prompt);
    if (!self || !picked || !sheet_.mayLoad())
        return;
    selectedFileURL_ = picked;
    Q_EMIT selectedFileURLChanged();
    loadPlaylist(*picked);
}

void PlaylistFileViewModel::loadPlaylist(const QUrl& fileURL) {
    // A file is read at once: there is nothing to stop between its parts.
    sheet_.runLoad([importer = importer_, fileURL](CancellationToken) {
        return loadedFrom(importer.importPlaylist(fileURL));
    });
}

} // namespace velmor
