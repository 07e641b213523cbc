#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "imports/AddTracksViewModel.h"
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
using namespace velmor;
using namespace velmor::test;

namespace {

void save(PlaylistImportSheet& sheet, const QString& name) {
    saveScreenshot(grabWidget(&sheet), name);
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
    const QString file = dir.filePath(u"Saturday Reception.m3u8"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 12; ++n)
            out.write(u"#EXTINF:200,Band %1 - Dance Number %1\n/music/%1.mp3\n"_s.arg(n).toUtf8());
    }
    f.panel->answer = QUrl::fromLocalFile(file);

    const struct {
        QString name;
        std::function<std::unique_ptr<PlaylistImportSheet>()> make;
        std::function<void(PlaylistImportSheet&)> load;
    } sheets[] = {
        {u"apple-music"_s,
         [&] { return std::make_unique<AddTracksFromAppleMusicSheet>(f.stack.event, f.services()); },
         [](PlaylistImportSheet& sheet) {
             auto& model = static_cast<PlaylistLinkSheet&>(sheet).linkModel();
             model.setPlaylistURL(appleMusicLink(24));
             model.loadPlaylist();
         }},
        {u"spotify"_s,
         [&] { return std::make_unique<AddTracksFromSpotifySheet>(f.stack.event, f.services()); },
         [](PlaylistImportSheet& sheet) {
             auto& model = static_cast<PlaylistLinkSheet&>(sheet).linkModel();
             model.setPlaylistURL(spotifyLink(18));
             model.loadPlaylist();
         }},
        {u"m3u8"_s, [&] { return std::make_unique<AddTracksFromM3U8Sheet>(f.stack.event, f.services()); },
         [](PlaylistImportSheet& sheet) { static_cast<PlaylistFileSheet&>(sheet).fileModel().chooseFile(); }},
    };
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name.toStdString());
        std::unique_ptr<PlaylistImportSheet> sheet = s.make();
        sheet->show();
        s.load(*sheet);
        ASSERT_TRUE(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 20000));
        save(*sheet, u"add-tracks-"_s + s.name + u"-loaded.png"_s);
        sheet->model().startImport();
        ASSERT_TRUE(waitUntil([&] { return sheet->model().importProgress() == 2; }, 30000));
        save(*sheet, u"add-tracks-"_s + s.name + u"-importing.png"_s);
        sheet->model().cancelImport();
    }
}
