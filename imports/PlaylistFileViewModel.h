#pragma once

#include "imports/AddTracksViewModel.h"
#include "sources/M3U8PlaylistImporter.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace velmor {

class PlaylistFilePanel;

// The state of the sheet that loads a playlist file: the file last picked in the open
// panel besides what every add-tracks sheet holds. Picking a file reads it at once.
class PlaylistFileViewModel : public AddTracksViewModel {
    Q_OBJECT

public:
    static inline const QString panelMessage = QStringLiteral("Select an M3U8 or M3U playlist file");

    PlaylistFileViewModel(Event event, PlaylistImportLoop::ServiceAccess service,
                          M3U8PlaylistImporter importer, std::shared_ptr<PlaylistFilePanel> panel,
                          QObject* parent = nullptr);

    const std::optional<QUrl>& selectedFileURL() const { return selectedFileURL_; }
    // The picked file's name with its extension, as the file display shows it.
    QString selectedFileName() const;

    // "Choose File": no load running and no import going.
    bool canChooseFile() const { return !isLoading() && mayLoad(); }
    // Runs the open panel; a confirmed file is shown at once and read. A cancel changes
    // nothing.
    void chooseFile();
    // Reads the file; a failure shows its reason and keeps the file's name.
    void loadPlaylist(const QUrl& fileURL);

Q_SIGNALS:
    void selectedFileURLChanged();

private:
    M3U8PlaylistImporter importer_;
    std::shared_ptr<PlaylistFilePanel> panel_;
    std::optional<QUrl> selectedFileURL_;
};

} // namespace velmor
