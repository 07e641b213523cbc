/*
 * Takes screenshots of the six playlist import sheets for the documentation, and is skipped unless
 * a screenshots folder is set. Each case builds a sheet, shows it, and loads a playlist either
 * from a link or from the file the fixture's panel answers with. It waits for the playlist data
 * and saves a picture, then starts the import, saves a second picture once progress reaches two,
 * and cancels the import. The add-tracks sheets use SheetFixture services on the fixture's event.
 * The new-event sheets are built over the app state and have their event type and clean-only
 * option filled in before loading.
 */
#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "imports/AddTracksViewModel.h"
#include "imports/ImportM3U8Sheet.h"
#include "imports/ImportPlaylistSheet.h"
#include "imports/ImportSpotifyPlaylistSheet.h"
#include "imports/NewEventImportViewModel.h"
#include "imports/PlaylistFileViewModel.h"
#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/Look.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

void save(PlaylistImportSheet& sheet, const QString& name) {
    saveScreenshot(grabWidget(&sheet), name);
}

struct SheetCase {
    QString name;
    std::function<std::unique_ptr<PlaylistImportSheet>()> make;
    std::function<void(PlaylistImportSheet&)> load;
};

std::function<void(PlaylistImportSheet&)> loadLink(QString link) {
    return [link](PlaylistImportSheet& sheet) {
        // The cast is unchecked, so each case that uses loadLink must build a sheet that really is
        // a PlaylistLinkSheet.
        auto& model = static_cast<PlaylistLinkSheet&>(sheet).linkModel();
        model.setPlaylistURL(link);
        model.loadPlaylist();
    };
}

void loadFile(PlaylistImportSheet& sheet) {
    // chooseFile asks the sheet's file panel, whose answer the test has already set to the
    // reception file.
    static_cast<PlaylistFileSheet&>(sheet).fileModel().chooseFile();
}

// Each sheet with its playlist loaded, then while its run is at the second track.
void shootEach(const QList<SheetCase>& sheets, const QString& prefix) {
    for (const SheetCase& s : sheets) {
        SCOPED_TRACE(s.name.toStdString());
        std::unique_ptr<PlaylistImportSheet> sheet = s.make();
        sheet->show();
        s.load(*sheet);
        // The first picture waits until the playlist data is present, so the sheet shows its
        // loaded state.
        ASSERT_TRUE(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 20s));
        save(*sheet, prefix + s.name + u"-loaded.png"_s);
        sheet->model().startImport();
        // The condition checks for progress equal to exactly two, so the second picture catches
        // the run at the second track.
        ASSERT_TRUE(waitUntil([&] { return sheet->model().importProgress() == 2; }, 30s));
        save(*sheet, prefix + s.name + u"-importing.png"_s);
        // The run is cancelled before the sheet is destroyed at the end of the iteration.
        sheet->model().cancelImport();
    }
}

// A playlist file of twelve entries in the folder.
QString writeReceptionFile(const QTemporaryDir& dir) {
    const QString file = dir.filePath(u"Saturday Reception.m3u8"_s);
    QFile out(file);
    // If the file cannot be opened, the path is still returned.
    if (out.open(QIODevice::WriteOnly)) {
        // Each entry is two lines; for example, n = 3 writes "#EXTINF:200,Band 3 - Dance Number 3"
        // followed by "/music/3.mp3", and no #EXTM3U header is written.
        for (int n = 1; n <= 12; ++n)
            out.write(u"#EXTINF:200,Band %1 - Dance Number %1\n/music/%1.mp3\n"_s.arg(n).toUtf8());
    }
    return file;
}

} // namespace

// Pictures of the three add-tracks sheets, with a playlist loaded and while importing,
// for the documentation (run on demand, under a display server, against the stack).
TEST(SheetScreenshots, LoadedAndImporting) {
    if (screenshotsDir().isEmpty())
        GTEST_SKIP() << "VELMOR_SCREENSHOTS_DIR is not set";
    style::applyDarkAppearance(*static_cast<QApplication*>(QCoreApplication::instance()));
    SheetFixture f;
    QTemporaryDir dir;
    // The panel's answer is set before any sheet exists, so every file sheet that asks for a file
    // gets this one.
    f.panel->answer = QUrl::fromLocalFile(writeReceptionFile(dir));
    shootEach(
        {{u"apple-music"_s,
          [&] { return std::make_unique<AddTracksFromAppleMusicSheet>(f.stack.event, f.services()); },
          loadLink(appleMusicLink(24))},
         {u"spotify"_s,
          [&] { return std::make_unique<AddTracksFromSpotifySheet>(f.stack.event, f.services()); },
          loadLink(spotifyLink(18))},
         {u"m3u8"_s, [&] { return std::make_unique<AddTracksFromM3U8Sheet>(f.stack.event, f.services()); },
          loadFile}},
        u"add-tracks-"_s);
}

// The same of the three sheets that create an event, their form filled in.
TEST(SheetScreenshots, NewEventLoadedAndCreating) {
    if (screenshotsDir().isEmpty())
        GTEST_SKIP() << "VELMOR_SCREENSHOTS_DIR is not set";
    style::applyDarkAppearance(*static_cast<QApplication*>(QCoreApplication::instance()));
    NewEventSheetFixture f;
    QTemporaryDir dir;
    f.panel->answer = QUrl::fromLocalFile(writeReceptionFile(dir));
    // withForm wraps a loader so that the event type and clean-only are set on the new-event model
    // before the playlist loads, and both appear in the pictures.
    const auto withForm = [](std::function<void(PlaylistImportSheet&)> load) {
        return [load](PlaylistImportSheet& sheet) {
            NewEventImportViewModel& model = *sheet.newEventModel();
            model.setSelectedEventType(u"Wedding"_s);
            model.setCleanOnly(true);
            load(sheet);
        };
    };
    MacAppState& state = f.stack.state();
    // Only the M3U8 sheet is given the fixture's panel; the link sheets take the state and the
    // playlist sources.
    shootEach({{u"apple-music"_s, [&] { return std::make_unique<ImportPlaylistSheet>(state, f.sources); },
                withForm(loadLink(appleMusicLink(24)))},
               {u"spotify"_s, [&] { return std::make_unique<ImportSpotifyPlaylistSheet>(state, f.sources); },
                withForm(loadLink(spotifyLink(18)))},
               {u"m3u8"_s, [&] { return std::make_unique<ImportM3U8Sheet>(state, f.sources, f.panel); },
                withForm(loadFile)}},
              u"new-event-"_s);
}
