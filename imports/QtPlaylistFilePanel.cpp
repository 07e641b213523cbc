/*
 * Runs a modal Qt file dialog for one existing playlist file and returns its URL. It returns
 * nothing when the dialog is cancelled or the choice is not a local file.
 */
#include "imports/QtPlaylistFilePanel.h"

#include "platform/files/PanelFolder.h"

#include <QFileDialog>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace velmor {

std::optional<QUrl> QtPlaylistFilePanel::runModal(const QString& message, const QString& prompt) {
    QFileDialog dialog(nullptr, message);
    dialog.setObjectName(u"playlistFilePanel"_s);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(files::panelStartFolder());
    // An empty prompt keeps the dialog's default accept label.
    if (!prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.setNameFilters(
        {u"Playlists (*.m3u8 *.m3u)"_s, u"M3U8 Playlist (*.m3u8)"_s, u"M3U Playlist (*.m3u)"_s});
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> files = dialog.selectedUrls();
    // Only the first selection is used, and a URL that is not a local file counts as no choice.
    if (files.isEmpty() || !files.first().isLocalFile())
        return std::nullopt;
    return files.first();
}

} // namespace velmor
