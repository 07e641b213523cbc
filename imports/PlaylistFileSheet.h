#pragma once

#include "imports/PlaylistFileViewModel.h"
#include "imports/PlaylistImportSheet.h"
#include "sources/M3U8PlaylistImporter.h"

#include <QString>
#include <memory>

namespace velmor {

class PlaylistFilePanel;
namespace style {
class Card;
class ElidedLabel;
} // namespace style

// An import sheet that reads an M3U8 or M3U playlist file picked in the open panel: the
// "Playlist File" section with the picked file's name and "Choose File", over the shared
// frame. A file's entries never carry artwork.
class PlaylistFileSheet : public PlaylistImportSheet {
    Q_OBJECT

public:
    PlaylistFileViewModel& fileModel() const { return *file_; }
    // "No file selected", or the picked file's name, in full (the label may shorten it).
    QString fileNameText() const;
    style::ElidedLabel* fileLabel() const { return fileName_; }
    style::Card* fileDisplay() const { return fileDisplay_; }
    style::BusyButton* chooseButton() const { return choose_; }

protected:
    // Takes ownership of the model; reads files with the importer, asks for them in the
    // panel, which says what panelTexts say.
    PlaylistFileSheet(PlaylistImportViewModel* model, M3U8PlaylistImporter importer,
                      std::shared_ptr<PlaylistFilePanel> panel, PlaylistFileViewModel::PanelTexts panelTexts,
                      const Look& look, QWidget* parent);

private:
    void refreshFile();

    PlaylistFileViewModel* file_;
    style::Card* fileDisplay_;
    QWidget* fileSymbol_;
    style::ElidedLabel* fileName_;
    style::BusyButton* choose_;
};

} // namespace velmor
