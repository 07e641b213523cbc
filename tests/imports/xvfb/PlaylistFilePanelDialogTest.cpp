/*
 * Drives the M3U8 add-tracks sheet through the real Qt file panel on a display. A two-entry
 * playlist is written to a temporary folder, and the sheet's services get a QtPlaylistFilePanel in
 * place of the fixture's panel. A file-dialog hook records the panel's title, filters, mode,
 * modality and start folder, while xdotool types the path and presses Return. The sheet's model
 * then holds the playlist, and its card shows the playlist's name and song count. A second opening
 * is dismissed with Escape, after which the earlier file and card must still be shown, with no
 * load in progress.
 */
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/AddTracksViewModel.h"
#include "imports/QtPlaylistFilePanel.h"
#include "platform/files/PanelFolder.h"
#include "platform/style/BusyButton.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/support/FileDialogDriver.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

// "Choose File" opens the real file panel for playlist files only; the file typed and
// confirmed is read at once into the card; Escape in the panel changes nothing.
TEST(PlaylistFilePanelDialog, ChooseFileReadsThePickedPlaylist) {
    ASSERT_EQ(QApplication::platformName(), u"xcb"_s) << "needs a display (run-under-xvfb.sh)";
    SheetFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Wedding Set.m3u8"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two EXTINF entries, so the card must read "2 songs will be added"; its name line drops
        // the .m3u8 extension.
        file.write("#EXTM3U\n#EXTINF:215,Band - Alpha Storm\n/music/a.mp3\n#EXTINF:200,Crew - Night Drive\n"
                   "/music/b.mp3\n");
    }
    AddTracksServices services = f.services();
    services.filePanel = std::make_shared<QtPlaylistFilePanel>();
    AddTracksFromM3U8Sheet sheet(f.stack.event, services);
    sheet.show();

    QString title;
    QStringList filters;
    // These start values differ from the expected ones, so if the hook never runs the checks fail
    // instead of passing by default.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool appModal = false;
    QString startFolder;
    whenFileDialogOpens([&](QFileDialog& dialog) {
        startFolder = dialog.directory().absolutePath();
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        mode = dialog.fileMode();
        appModal = dialog.windowModality() == Qt::ApplicationModal;
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, path});
        xdotool({u"key"_s, u"Return"_s});
    });
    sheet.chooseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.model().playlistData().has_value(); }, 30s));
    EXPECT_EQ(title, u"Select an M3U8 or M3U playlist file"_s);
    EXPECT_EQ(filters.value(0), u"Playlists (*.m3u8 *.m3u)"_s);
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_TRUE(appModal);
    EXPECT_EQ(startFolder, files::panelStartFolder()) << "not the folder the program was started from";
    EXPECT_EQ(sheet.fileNameText(), u"Wedding Set.m3u8"_s);
    EXPECT_EQ(sheet.cardNameLabel()->text(), u"Playlist: Wedding Set"_s);
    EXPECT_EQ(sheet.cardCountLabel()->text(), u"2 songs will be added"_s);

    bool cancelled = false;
    whenFileDialogOpens([&](QFileDialog&) {
        xdotool({u"key"_s, u"Escape"_s});
        cancelled = true;
    });
    sheet.chooseButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return cancelled && !qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }, 30s));
    EXPECT_EQ(sheet.fileNameText(), u"Wedding Set.m3u8"_s);
    EXPECT_EQ(sheet.cardNameLabel()->text(), u"Playlist: Wedding Set"_s);
    EXPECT_FALSE(sheet.model().isLoading());
}
