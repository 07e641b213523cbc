#pragma once

#include "imports/PlaylistImportViewModel.h"
#include "sources/M3U8PlaylistImporter.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace velmor {

class PlaylistFilePanel;

// The file part of a sheet that loads a playlist file, over the sheet's state (whose loads
// it starts): the file last picked in the open panel. Picking a file reads it at once.
class PlaylistFileViewModel : public QObject {
    Q_OBJECT

public:
    // What the open panel says: its title, and its confirm button's text (empty: the
    // platform's own).
    struct PanelTexts {
        QString message;
        QString prompt;
    };

    // A child of the sheet's state.
    PlaylistFileViewModel(PlaylistImportViewModel& sheet, M3U8PlaylistImporter importer,
                          std::shared_ptr<PlaylistFilePanel> panel, PanelTexts panelTexts);

    const std::optional<QUrl>& selectedFileURL() const { return selectedFileURL_; }
    // The picked file's name with its extension, as the file display shows it.
    QString selectedFileName() const;

    // "Choose File": no load running, and the sheet loading now.
    bool canChooseFile() const { return !sheet_.isLoading() && sheet_.mayLoad(); }
    // Runs the open panel; a confirmed file is shown at once and read. A cancel changes
    // nothing.
    void chooseFile();
    // Reads the file; a failure shows its reason and keeps the file's name.
    void loadPlaylist(const QUrl& fileURL);

Q_SIGNALS:
    void selectedFileURLChanged();

private:
    PlaylistImportViewModel& sheet_;
    M3U8PlaylistImporter importer_;
    std::shared_ptr<PlaylistFilePanel> panel_;
    PanelTexts panelTexts_;
    std::optional<QUrl> selectedFileURL_;
};

} // namespace velmor
