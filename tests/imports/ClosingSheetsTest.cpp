#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/BusyButton.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/sources/support/LogCapture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

// However the sheet closes while importing (its title bar, the window it opens over
// closing, the sheet destroyed with its workspace), the run stops at its next step and
// submits nothing more; nothing it does on its way out reaches the sheet.
TEST(ClosingSheets, ClosingInAnyWayEndsTheImport) {
    const struct {
        const char* way;
        std::function<void(QWidget& host, QPointer<AddTracksFromAppleMusicSheet> sheet)> close;
    } cases[] = {
        {"title bar", [](QWidget&, QPointer<AddTracksFromAppleMusicSheet> sheet) { sheet->close(); }},
        {"host window closed", [](QWidget& host, QPointer<AddTracksFromAppleMusicSheet>) { host.close(); }},
        {"workspace rebuilt",
         [](QWidget&, QPointer<AddTracksFromAppleMusicSheet> sheet) { delete sheet.data(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        SheetFixture f;
        QWidget host;
        host.resize(900, 700);
        host.show();
        QPointer<AddTracksFromAppleMusicSheet> sheet =
            new AddTracksFromAppleMusicSheet(f.stack.event, f.services(), &host);
        sheet->open();
        PlaylistImportViewModel& model = sheet->model();
        sheet->linkModel().setPlaylistURL(appleMusicLink(4));
        sheet->linkModel().loadPlaylist();
        ASSERT_TRUE(waitUntil([&] { return model.playlistData().has_value(); }, 20s));

        LogCapture log;
        QObject::connect(&model, &PlaylistImportViewModel::importProgressChanged, &host, [&] {
            // Closed in the pause after the first track, once the model has signalled.
            QTimer::singleShot(0, &host, [&, sheet] { c.close(host, sheet); });
        });
        sheet->importButton()->click();
        ASSERT_TRUE(
            waitUntil([&] { return log.linesSoFar().contains(u"⚠️ Import cancelled by user"_s); }, 20s));
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_EQ(f.stack.receivedCalls().size(), 1);
        EXPECT_FALSE(
            log.linesSoFar().contains(u"📤 Submitting track 2/4: 'Generated Song 2' by Generated Artist 2"_s));
        delete sheet.data();
    }
}

// Escape is the cancel button's key too: it stops a run, and closes the idle sheet.
TEST(ClosingSheets, EscapeCancelsThenCloses) {
    SheetFixture f;
    AddTracksFromAppleMusicSheet sheet(f.stack.event, f.services());
    sheet.show();
    PlaylistImportViewModel& model = sheet.model();
    sheet.linkModel().setPlaylistURL(appleMusicLink(3));
    sheet.linkModel().loadPlaylist();
    ASSERT_TRUE(waitUntil([&] { return model.playlistData().has_value(); }, 20s));
    model.startImport();
    QTest::keyClick(sheet.linkField(), Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(model.errorMessage(), u"Import cancelled"_s);
    QTest::keyClick(sheet.linkField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// A load still running when the sheet closes is dropped: its answer, when it comes, changes
// nothing of the closed sheet, and one whose sheet is gone touches nothing.
TEST(ClosingSheets, LoadStillRunningIsDropped) {
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "sheet destroyed" : "sheet closed");
        SheetFixture f;
        f.standIn.script({slowAppleMusicPlaylist(u"pl.slow"_s, u"Slow Set"_s, {u"Late"_s}, 300)});
        QPointer<AddTracksFromAppleMusicSheet> sheet =
            new AddTracksFromAppleMusicSheet(f.stack.event, f.services());
        sheet->show();
        PlaylistImportViewModel& model = sheet->model();
        int changes = 0;
        QObject::connect(&model, &PlaylistImportViewModel::playlistDataChanged, [&] { ++changes; });
        QObject::connect(&model, &PlaylistImportViewModel::errorMessageChanged, [&] { ++changes; });

        LogCapture log;
        sheet->linkModel().setPlaylistURL(u"https://music.apple.com/us/playlist/slow/pl.slow"_s);
        sheet->linkModel().loadPlaylist();
        ASSERT_TRUE(model.isLoading());
        if (destroyed)
            delete sheet.data();
        else
            sheet->reject();
        // The reader finishes its work; the sheet hears nothing of it.
        ASSERT_TRUE(waitUntil([&] { return log.linesSoFar().contains(u"✅ Total tracks loaded: 1"_s); }, 20s));
        QCoreApplication::processEvents();
        EXPECT_EQ(changes, 0);
        if (sheet) {
            EXPECT_FALSE(sheet->model().playlistData());
            delete sheet.data();
        }
    }
}
