#pragma once

#include "backend/Event.h"
#include "imports/AddTracksServices.h"
#include "imports/AddTracksSheet.h"

namespace velmor {

class PlaylistFileViewModel;
namespace style {
class Card;
}

// The sheet in which the DJ picks an M3U8 or M3U playlist file, sees its name and size and
// adds its entries to the open event as suggested requests (never with artwork, never
// with the entries' paths).
class AddTracksFromM3U8Sheet : public AddTracksSheet {
    Q_OBJECT

public:
    AddTracksFromM3U8Sheet(Event event, const AddTracksServices& services, QWidget* parent = nullptr);

    PlaylistFileViewModel& fileModel() const;
    // "No file selected", or the picked file's name, in full (the label may shorten it).
    QString fileNameText() const;
    QLabel* fileLabel() const { return fileName_; }
    style::Card* fileDisplay() const { return fileDisplay_; }
    style::BusyButton* chooseButton() const { return choose_; }

private:
    void refreshFile();

    style::Card* fileDisplay_;
    QWidget* fileSymbol_;
    QLabel* fileName_;
    style::BusyButton* choose_;
};

} // namespace velmor
