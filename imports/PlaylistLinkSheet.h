#pragma once

#include "imports/PlaylistImportSheet.h"
#include "imports/PlaylistLinkSource.h"

class QLineEdit;

namespace velmor {

class PlaylistLinkViewModel;

// An import sheet that loads a pasted playlist link: the "Playlist URL" section with its
// field, the "Load" button and an example link, over the shared frame.
class PlaylistLinkSheet : public PlaylistImportSheet {
    Q_OBJECT

public:
    PlaylistLinkViewModel& linkModel() const { return *link_; }
    QLineEdit* linkField() const { return field_; }
    style::BusyButton* loadButton() const { return load_; }
    QLabel* exampleLabel() const { return example_; }

protected:
    // Takes ownership of the model; reads links of the source.
    PlaylistLinkSheet(PlaylistImportViewModel* model, PlaylistLinkSource source, const Look& look,
                      QNetworkAccessManager* artworkNetwork, QWidget* parent);

private:
    void refreshLink();

    PlaylistLinkViewModel* link_;
    QLineEdit* field_;
    style::BusyButton* load_;
    QLabel* example_;
};

} // namespace velmor
