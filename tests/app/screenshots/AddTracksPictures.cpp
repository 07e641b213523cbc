/*
 * Takes pictures of six playlist import sheets: three that add tracks to an existing event and
 * three that create an event with their form filled in. Each case pairs a factory for a fresh
 * sheet with a loader that starts its playlist loading, either by giving the sheet's link model a
 * playlist address or by asking its file model to choose a file, which the fixture's panel is set
 * to answer with a written twelve-entry m3u8 file. shootEach takes every sheet through the same
 * order: load, picture, startImport, picture once the run reaches its second track, cancelImport.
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
#include "tests/app/screenshots/Pictures.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/support/Screenshots.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace velmor::test {

namespace {

// The name becomes part of both picture file names; make builds a new sheet each time, and load
// only starts the loading, which shootEach then waits on.
struct SheetCase {
    QString name;
    std::function<std::unique_ptr<PlaylistImportSheet>()> make;
    std::function<void(PlaylistImportSheet&)> load;
};

// The cast holds only for sheets that are PlaylistLinkSheets; the address is set before
// loadPlaylist so that the load reads it.
std::function<void(PlaylistImportSheet&)> loadLink(QString link) {
    return [link](PlaylistImportSheet& sheet) {
        auto& model = static_cast<PlaylistLinkSheet&>(sheet).linkModel();
        model.setPlaylistURL(link);
        model.loadPlaylist();
    };
}

// The cast holds only for sheets that are PlaylistFileSheets; chooseFile is answered by the
// fixture's panel, not by a person.
void loadFile(PlaylistImportSheet& sheet) {
    static_cast<PlaylistFileSheet&>(sheet).fileModel().chooseFile();
}

// Each sheet with its playlist loaded, then while its run is at the second track.
void shootEach(const QDir& out, const QList<SheetCase>& sheets, const QString& prefix) {
    // Each sheet is destroyed at the end of its own iteration, so only one sheet is shown at a
    // time.
    for (const SheetCase& s : sheets) {
        std::unique_ptr<PlaylistImportSheet> sheet = s.make();
        sheet->show();
        s.load(*sheet);
        // The first picture waits for the playlist data, for up to 20 seconds.
        require(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 20s),
                "a sheet's playlist did not load");
        saveScreenshot(grabWidget(sheet.get()), out, prefix + s.name + u"-loaded.png"_s);
        sheet->model().startImport();
        // An importProgress of 2 is the run at its second track; the wait is longer because the
        // run goes track by track.
        require(waitUntil([&] { return sheet->model().importProgress() == 2; }, 30s),
                "a sheet's run did not reach the second track");
        saveScreenshot(grabWidget(sheet.get()), out, prefix + s.name + u"-importing.png"_s);
        // Stops the run before the sheet is destroyed as the iteration ends.
        sheet->model().cancelImport();
    }
}

// A playlist file of twelve entries in the folder.
QString writeReceptionFile(const QTemporaryDir& dir) {
    // For n = 3 the file gets "#EXTINF:200,Band 3 - Dance Number 3" and then "/music/3.mp3";
    // twelve entries leave the run well past its second track when the picture is taken.
    const QString file = dir.filePath(u"Saturday Reception.m3u8"_s);
    QFile playlist(file);
    require(playlist.open(QIODevice::WriteOnly), "the playlist file could not be written");
    for (int n = 1; n <= 12; ++n)
        playlist.write(u"#EXTINF:200,Band %1 - Dance Number %1\n/music/%1.mp3\n"_s.arg(n).toUtf8());
    return file;
}

} // namespace

// The three sheets that add tracks to an event, and the three that create an event (their
// form filled in), each loaded and importing, over the stack and the music services stand-in.
void addTracksPictures(const QDir& out) {
    // The folder is declared before both fixtures, so the playlist file outlives every sheet that
    // reads it.
    QTemporaryDir dir;
    const QUrl file = QUrl::fromLocalFile(writeReceptionFile(dir));
    {
        // Scoped in braces, so this fixture is gone before the new-event fixture is built.
        SheetFixture f;
        f.panel->answer = file;
        shootEach(
            out,
            {{u"apple-music"_s,
              [&] { return std::make_unique<AddTracksFromAppleMusicSheet>(f.stack.event, f.services()); },
              loadLink(appleMusicLink(24))},
             {u"spotify"_s,
              [&] { return std::make_unique<AddTracksFromSpotifySheet>(f.stack.event, f.services()); },
              loadLink(spotifyLink(18))},
             {u"m3u8"_s,
              [&] { return std::make_unique<AddTracksFromM3U8Sheet>(f.stack.event, f.services()); },
              loadFile}},
            u"add-tracks-"_s);
    }

    NewEventSheetFixture f;
    f.panel->answer = file;
    // Picks the Wedding type and clean-only before the load, so both pictures show a filled form;
    // it assumes these sheets have a new-event model.
    const auto withForm = [](std::function<void(PlaylistImportSheet&)> load) {
        return [load](PlaylistImportSheet& sheet) {
            NewEventImportViewModel& model = *sheet.newEventModel();
            model.setSelectedEventType(u"Wedding"_s);
            model.setCleanOnly(true);
            load(sheet);
        };
    };
    MacAppState& state = f.stack.state();
    shootEach(out,
              {{u"apple-music"_s, [&] { return std::make_unique<ImportPlaylistSheet>(state, f.sources); },
                withForm(loadLink(appleMusicLink(24)))},
               {u"spotify"_s, [&] { return std::make_unique<ImportSpotifyPlaylistSheet>(state, f.sources); },
                withForm(loadLink(spotifyLink(18)))},
               {u"m3u8"_s, [&] { return std::make_unique<ImportM3U8Sheet>(state, f.sources, f.panel); },
                withForm(loadFile)}},
              u"new-event-"_s);
}

} // namespace velmor::test
