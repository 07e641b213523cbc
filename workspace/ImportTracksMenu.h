#pragma once

#include "backend/Event.h"
#include "imports/AddTracksServices.h"

#include <QPointer>
#include <QToolButton>

class QAction;
class QDialog;

namespace velmor {

// The header's "Import Tracks" menu: its entries open the sheets that add a playlist's
// tracks to the open event (an Apple Music link, a Spotify link, an M3U8 file). Each flag
// presents its sheet over the workspace while it is set; closing the sheet clears it. The
// sheets belong to the menu, so a workspace built anew (a changed record of the event)
// closes an open sheet and ends its import.
class ImportTracksMenu : public QToolButton {
    Q_OBJECT

public:
    enum class Sheet { appleMusic, spotify, m3u8 };

    ImportTracksMenu(Event event, AddTracksServices services, QWidget* parent = nullptr);
    ~ImportTracksMenu() override;

    bool showImportFromAppleMusic() const { return shown_ == Sheet::appleMusic && sheet_; }
    bool showImportFromSpotify() const { return shown_ == Sheet::spotify && sheet_; }
    bool showImportFromM3U8() const { return shown_ == Sheet::m3u8 && sheet_; }
    // Sets a sheet's flag: presents it, or closes it.
    void present(Sheet sheet);
    void dismiss();

    QAction* entry(Sheet sheet) const;
    // The sheet presented now, or none.
    QDialog* presentedSheet() const { return sheet_; }

private:
    Event event_;
    AddTracksServices services_;
    QAction* appleMusic_;
    QAction* spotify_;
    QAction* m3u8_;
    Sheet shown_ = Sheet::appleMusic;
    QPointer<QDialog> sheet_;
};

} // namespace velmor
