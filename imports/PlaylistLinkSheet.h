#pragma once

#include "backend/Event.h"
#include "imports/AddTracksServices.h"
#include "imports/AddTracksSheet.h"
#include "imports/PlaylistLinkViewModel.h"

class QLineEdit;

namespace velmor {

// An add-tracks sheet that loads a pasted playlist link: the "Playlist URL" section with
// its field, the "Load" button and an example link, over the shared frame.
class PlaylistLinkSheet : public AddTracksSheet {
    Q_OBJECT

public:
    struct LinkTexts {
        QString placeholder;
        QString exampleLink;
    };

    PlaylistLinkViewModel& linkModel() const;
    QLineEdit* linkField() const { return field_; }
    style::BusyButton* loadButton() const { return load_; }
    QLabel* exampleLabel() const { return example_; }

protected:
    // The sheet of one service, for the event, reading links with the loader.
    PlaylistLinkSheet(Event event, const AddTracksServices& services, PlaylistLinkViewModel::Loader loader,
                      const Look& look, const LinkTexts& texts, QWidget* parent);

private:
    void refreshLink();

    QLineEdit* field_;
    style::BusyButton* load_;
    QLabel* example_;
};

} // namespace velmor
