#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "imports/AddTracksViewModel.h"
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

// The three add-tracks sheets with a playlist loaded and while importing, over the stack and
// the music services stand-in.
void addTracksPictures(const QDir& out) {
    SheetFixture f;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Saturday Reception.m3u8"_s);
    {
        QFile playlist(file);
        require(playlist.open(QIODevice::WriteOnly), "the playlist file could not be written");
        for (int n = 1; n <= 12; ++n)
            playlist.write(u"#EXTINF:200,Band %1 - Dance Number %1\n/music/%1.mp3\n"_s.arg(n).toUtf8());
    }
    f.panel->answer = QUrl::fromLocalFile(file);

    const struct {
        QString name;
        std::function<std::unique_ptr<AddTracksSheet>()> make;
        std::function<void(AddTracksSheet&)> load;
    } sheets[] = {
        {u"apple-music"_s,
         [&] { return std::make_unique<AddTracksFromAppleMusicSheet>(f.stack.event, f.services()); },
         [](AddTracksSheet& sheet) {
             auto& model = static_cast<PlaylistLinkViewModel&>(sheet.model());
             model.setPlaylistURL(appleMusicLink(24));
             model.loadPlaylist();
         }},
        {u"spotify"_s,
         [&] { return std::make_unique<AddTracksFromSpotifySheet>(f.stack.event, f.services()); },
         [](AddTracksSheet& sheet) {
             auto& model = static_cast<PlaylistLinkViewModel&>(sheet.model());
             model.setPlaylistURL(spotifyLink(18));
             model.loadPlaylist();
         }},
        {u"m3u8"_s, [&] { return std::make_unique<AddTracksFromM3U8Sheet>(f.stack.event, f.services()); },
         [](AddTracksSheet& sheet) { static_cast<PlaylistFileViewModel&>(sheet.model()).chooseFile(); }},
    };
    for (const auto& s : sheets) {
        std::unique_ptr<AddTracksSheet> sheet = s.make();
        sheet->show();
        s.load(*sheet);
        require(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 20s),
                "a sheet's playlist did not load");
        saveScreenshot(grabWidget(sheet.get()), out, u"add-tracks-"_s + s.name + u"-loaded.png"_s);
        sheet->model().startImport();
        require(waitUntil([&] { return sheet->model().importProgress() == 2; }, 30s),
                "a sheet's import did not progress");
        saveScreenshot(grabWidget(sheet.get()), out, u"add-tracks-"_s + s.name + u"-importing.png"_s);
        sheet->model().cancelImport();
    }
}

} // namespace velmor::test
