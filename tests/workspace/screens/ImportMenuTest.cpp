#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "sources/PlaylistSources.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"
#include "workspace/ImportTracksMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;
using Sheet = ImportTracksMenu::Sheet;

namespace {

config::ServiceConfig musicHosts() {
    config::ServiceConfig config;
    config.appleMusicWebDomain = u"music.apple.com"_s;
    config.spotifyWebDomain = u"open.spotify.com"_s;
    config.spotifyShortLinkDomain = u"spotify.link"_s;
    return config;
}

// A workspace whose header has the import menu.
struct MenuFixture {
    QNetworkAccessManager network;
    PlaylistSources sources{network, musicHosts()};
    ScreenFixture screen;
    std::unique_ptr<EventDetailView> view;

    MenuFixture() {
        screen.playlistSources = &sources;
        view = screen.makeView();
        view->show();
    }
    ImportTracksMenu& menu() const { return *view->header()->importMenu(); }
};

QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

} // namespace

// "Import Tracks" is the first of the actions, before "Display QR Code", at its natural size, with
// its three entries and their symbols, in order.
TEST(ImportMenu, ThreeEntriesBeforeTheQRCodeButton) {
    MenuFixture f;
    EventHeaderView* header = f.view->header();
    ImportTracksMenu& menu = f.menu();
    EXPECT_EQ(menu.text(), u"Import Tracks"_s);
    EXPECT_EQ(menu.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    auto* row = static_cast<QHBoxLayout*>(header->qrCodeButton()->parentWidget()->layout());
    EXPECT_EQ(row->indexOf(&menu) + 1, row->indexOf(header->qrCodeButton()));
    EXPECT_TRUE(menu.isEnabled());

    const QList<QAction*> entries = menu.menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    const struct {
        QString text;
        QString symbol;
    } expected[] = {{u"Apple Music Playlist"_s, u"music.note.list"_s},
                    {u"Spotify Playlist"_s, u"music.note.list"_s},
                    {u"M3U8 File"_s, u"doc.text.fill"_s}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i]->text(), expected[i].text);
        EXPECT_EQ(pictureOf(entries[i]->icon()),
                  pictureOf(style::symbolIcon(expected[i].symbol, style::color::primary())))
            << expected[i].text.toStdString();
    }
    EXPECT_NE(pictureOf(entries[0]->icon()), pictureOf(entries[2]->icon()));
}

// Each entry opens its sheet for the open event, modal to the workspace's window; closing
// it clears the flag and leaves the header as it was.
TEST(ImportMenu, EntryOpensItsSheetForTheOpenEvent) {
    MenuFixture f;
    ImportTracksMenu& menu = f.menu();
    const QString countsBefore = f.view->header()->requestCountLabel()->text();
    const struct {
        Sheet sheet;
        const char* type;
    } cases[] = {{Sheet::appleMusic, "velmor::AddTracksFromAppleMusicSheet"},
                 {Sheet::spotify, "velmor::AddTracksFromSpotifySheet"},
                 {Sheet::m3u8, "velmor::AddTracksFromM3U8Sheet"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        menu.entry(c.sheet)->trigger();
        auto* sheet = qobject_cast<PlaylistImportSheet*>(menu.presentedSheet());
        ASSERT_TRUE(sheet);
        EXPECT_STREQ(sheet->metaObject()->className(), c.type);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget()->window(), f.view.get());
        EXPECT_EQ(sheet->subtitleLabel()->text(), u"Add tracks to 'Test Party'"_s);
        EXPECT_EQ(menu.showImportFromAppleMusic(), c.sheet == Sheet::appleMusic);
        EXPECT_EQ(menu.showImportFromSpotify(), c.sheet == Sheet::spotify);
        EXPECT_EQ(menu.showImportFromM3U8(), c.sheet == Sheet::m3u8);

        sheet->cancelButton()->click();
        EXPECT_FALSE(menu.presentedSheet());
        EXPECT_FALSE(menu.showImportFromAppleMusic() || menu.showImportFromSpotify() ||
                     menu.showImportFromM3U8());
        EXPECT_EQ(f.view->header()->requestCountLabel()->text(), countsBefore);
    }
}

// A workspace built anew (a changed record of the event) takes an open sheet with it.
TEST(ImportMenu, RebuiltWorkspaceClosesTheSheet) {
    MenuFixture f;
    f.menu().entry(Sheet::m3u8)->trigger();
    QPointer<QDialog> sheet = f.menu().presentedSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    f.view.reset();
    EXPECT_FALSE(sheet);
}

// Without the readers the header has no import menu (a workspace shown outside the program).
TEST(ImportMenu, NoReadersNoMenu) {
    ScreenFixture screen;
    auto view = screen.makeView();
    EXPECT_FALSE(view->header()->importMenu());
}
