/*
 * A toolbar button that opens a three-entry menu, each entry presenting one import sheet for the
 * event with the shared services. present allows one sheet at a time, tracked in sheet_. The
 * finished handler clears sheet_ and deletes the sheet later. dismiss rejects the open sheet,
 * which ends in that same handler. The destructor cuts the sheet's connections to this menu before
 * the sheet is deleted with it.
 */
#include "workspace/ImportTracksMenu.h"

#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolTextButton.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace velmor {

ImportTracksMenu::ImportTracksMenu(Event event, AddTracksServices services, QWidget* parent)
    : QToolButton(parent), event_(std::move(event)), services_(std::move(services)) {
    setObjectName(u"importTracksMenu"_s);
    setText(u"Import Tracks"_s);
    setIcon(style::spacedSymbol(u"plus.circle"_s));
    setIconSize(style::spacedSymbolSize());
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup opens the menu on a press of the button itself.
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    style::applyBordered(this);
    // The menu opens from the whole button; no separate arrow.
    setStyleSheet(styleSheet() + u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);

    auto* menu = new QMenu(this);
    const QColor entryColor = style::color::primary();
    appleMusic_ =
        menu->addAction(style::symbolIcon(u"music.note.list"_s, entryColor), u"Apple Music Playlist"_s);
    spotify_ = menu->addAction(style::symbolIcon(u"music.note.list"_s, entryColor), u"Spotify Playlist"_s);
    m3u8_ = menu->addAction(style::symbolIcon(u"doc.text.fill"_s, entryColor), u"M3U8 File"_s);
    setMenu(menu);
    connect(appleMusic_, &QAction::triggered, this, [this] { present(Sheet::appleMusic); });
    connect(spotify_, &QAction::triggered, this, [this] { present(Sheet::spotify); });
    connect(m3u8_, &QAction::triggered, this, [this] { present(Sheet::m3u8); });
}

// Cutting the connections first means the finished handler, which touches sheet_, cannot run while
// the children are torn down after this object's own part is gone.
ImportTracksMenu::~ImportTracksMenu() {
    // The sheet is a child: it goes with the menu, its work with it.
    if (sheet_)
        sheet_->disconnect(this);
}

// The return after the switch runs only for a value outside the three enumerators.
QAction* ImportTracksMenu::entry(Sheet sheet) const {
    switch (sheet) {
    case Sheet::appleMusic:
        return appleMusic_;
    case Sheet::spotify:
        return spotify_;
    case Sheet::m3u8:
        return m3u8_;
    }
    return appleMusic_;
}

// A request while a sheet is open is ignored.
void ImportTracksMenu::present(Sheet sheet) {
    if (sheet_)
        return;
    QDialog* dialog = nullptr;
    switch (sheet) {
    case Sheet::appleMusic:
        dialog = new AddTracksFromAppleMusicSheet(event_, services_, this);
        break;
    case Sheet::spotify:
        dialog = new AddTracksFromSpotifySheet(event_, services_, this);
        break;
    case Sheet::m3u8:
        dialog = new AddTracksFromM3U8Sheet(event_, services_, this);
        break;
    }
    // Sheets are windows of their own: they take the look of the workspace they open over.
    dialog->setAttribute(Qt::WA_WindowPropagation);
    // shown_ records which sheet was opened.
    shown_ = sheet;
    sheet_ = dialog;
    // sheet_ is cleared only if it still names this dialog. Deletion is deferred because finished
    // is emitted from inside the dialog's own call.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (sheet_ == dialog)
            sheet_ = nullptr;
        dialog->deleteLater();
    });
    // open shows the sheet and returns at once, so the outcome arrives only through finished.
    dialog->open();
}

// reject ends the sheet through finished, so the cleanup above runs. With no sheet open this does
// nothing.
void ImportTracksMenu::dismiss() {
    if (sheet_)
        sheet_->reject();
}

} // namespace velmor
