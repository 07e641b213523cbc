#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "imports/PlaylistLinkViewModel.h"
#include "platform/artwork/ArtworkView.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Card.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/sources/support/LogCapture.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

using MakeSheet = std::function<std::unique_ptr<PlaylistLinkSheet>(SheetFixture&)>;

std::unique_ptr<PlaylistLinkSheet> appleMusicSheet(SheetFixture& f) {
    return std::make_unique<AddTracksFromAppleMusicSheet>(f.stack.event, f.services());
}
std::unique_ptr<PlaylistLinkSheet> spotifySheet(SheetFixture& f) {
    return std::make_unique<AddTracksFromSpotifySheet>(f.stack.event, f.services());
}

// Types the link as the DJ would (replacing what the field held) and presses Load.
void load(PlaylistLinkSheet& sheet, const QString& link) {
    sheet.linkField()->selectAll();
    QTest::keyClicks(sheet.linkField(), link);
    ASSERT_TRUE(sheet.loadButton()->isEnabled());
    QTest::mouseClick(sheet.loadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.model().isLoading(); }, 20s));
}

bool shown(QWidget* widget) {
    return widget->isVisibleTo(widget->window());
}

} // namespace

// Both link sheets open empty, the field taking the keys: their texts, no card, no error
// row, "Load" and "Import Tracks" disabled; Return in the empty field does nothing; a typed
// link enables "Load".
TEST(LinkSheets, OpenEmptyWithLoadDisabled) {
    const struct {
        const char* name;
        MakeSheet make;
        QString title;
        QString placeholder;
        QString example;
    } cases[] = {
        {"Apple Music", appleMusicSheet, u"Import from Apple Music"_s, u"Paste Apple Music playlist URL"_s,
         u"Example: https://music.apple.com/us/playlist/my-playlist/pl.u-..."_s},
        {"Spotify", spotifySheet, u"Import from Spotify"_s, u"Paste Spotify playlist URL"_s,
         u"Example: https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M"_s},
    };
    SheetFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = c.make(f);
        sheet->show();
        EXPECT_EQ(sheet->size(), QSize(700, 500));
        EXPECT_EQ(sheet->titleLabel()->text(), c.title);
        EXPECT_EQ(sheet->subtitleLabel()->text(), u"Add tracks to 'Garden Reception'"_s);
        EXPECT_EQ(sheet->linkField()->placeholderText(), c.placeholder);
        EXPECT_EQ(sheet->exampleLabel()->text(), c.example);
        EXPECT_FALSE(shown(sheet->card()));
        EXPECT_FALSE(shown(sheet->errorRow()));
        EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
        EXPECT_EQ(sheet->importButton()->text(), u"Import Tracks"_s);
        EXPECT_FALSE(sheet->importButton()->isEnabled());
        EXPECT_FALSE(sheet->loadButton()->isEnabled());
        EXPECT_EQ(sheet->focusWidget(), sheet->linkField()) << "ready for the pasted link";

        QTest::keyClick(sheet->linkField(), Qt::Key_Return);
        EXPECT_FALSE(sheet->model().isLoading());
        QTest::keyClicks(sheet->linkField(), u" "_s);
        EXPECT_TRUE(sheet->loadButton()->isEnabled()) << "blanks are a link to try";
    }
    EXPECT_TRUE(f.standIn.requests().isEmpty());
}

// A loaded playlist shows its card (name, count, the first track's artwork); a link the
// reader refuses shows the reader's message and takes the card away.
TEST(LinkSheets, AppleMusicCardAndError) {
    SheetFixture f;
    auto sheet = appleMusicSheet(f);
    sheet->show();
    load(*sheet, appleMusicLink(5));
    ASSERT_TRUE(shown(sheet->card()));
    EXPECT_EQ(sheet->cardNameLabel()->text(), u"Playlist: Generated 5"_s);
    EXPECT_EQ(sheet->cardCountLabel()->text(), u"5 songs will be added"_s);
    EXPECT_TRUE(shown(sheet->cardArtwork()));
    EXPECT_EQ(sheet->cardArtwork()->loadingURL(),
              QUrl(u"https://is1-ssl.mzstatic.example/image/gen000001/200x200bb.jpg"_s));
    EXPECT_FALSE(shown(sheet->errorRow()));
    EXPECT_TRUE(sheet->importButton()->isEnabled());

    load(*sheet, u"https://music.example.com/us/playlist/x/pl.abc"_s);
    EXPECT_FALSE(shown(sheet->card()));
    ASSERT_TRUE(shown(sheet->errorRow()));
    EXPECT_EQ(sheet->errorLabel()->text(), u"Could not extract playlist ID from URL."_s);
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_EQ(sheet->linkField()->text(), u"https://music.example.com/us/playlist/x/pl.abc"_s);
}

// The Spotify sheet takes the playlist id from the link itself: blanks or another
// service's link fail at once, without a request; a playlist link loads.
TEST(LinkSheets, SpotifyNeedsAPlaylistIdFirst) {
    SheetFixture f;
    auto sheet = spotifySheet(f);
    sheet->show();
    for (const QString& link : {u"   "_s, appleMusicLink(3)}) {
        load(*sheet, link);
        EXPECT_EQ(sheet->errorLabel()->text(), u"Could not extract playlist ID from URL."_s);
        EXPECT_FALSE(shown(sheet->card()));
    }
    EXPECT_TRUE(f.standIn.requests().isEmpty());

    load(*sheet, spotifyLink(3));
    EXPECT_FALSE(shown(sheet->errorRow()));
    EXPECT_EQ(sheet->cardNameLabel()->text(), u"Playlist: Generated 3"_s);
    EXPECT_EQ(sheet->cardCountLabel()->text(), u"3 songs will be added"_s);
}

// Two loads at once (Return while one runs): only the one started last decides what is
// shown and when loading ends, though the first answers sooner.
TEST(LinkSheets, NewestOfOverlappingLoadsDecides) {
    SheetFixture f;
    f.standIn.script({slowAppleMusicPlaylist(u"pl.slow"_s, u"Slow Set"_s, {u"Late"_s}, 700)});
    auto sheet = appleMusicSheet(f);
    sheet->show();
    QStringList shownNames;
    QList<bool> loading;
    PlaylistImportViewModel& model = sheet->model();
    QObject::connect(&model, &PlaylistImportViewModel::playlistDataChanged, [&] {
        shownNames.append(model.playlistData() ? model.playlistData()->playlistName : u"(none)"_s);
    });
    QObject::connect(&model, &PlaylistImportViewModel::isLoadingChanged,
                     [&] { loading.append(model.isLoading()); });

    QTest::keyClicks(sheet->linkField(), appleMusicLink(3));
    QTest::keyClick(sheet->linkField(), Qt::Key_Return);
    sheet->linkField()->selectAll();
    QTest::keyClicks(sheet->linkField(), u"https://music.apple.com/us/playlist/slow/pl.slow"_s);
    QTest::keyClick(sheet->linkField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !model.isLoading(); }, 20s));

    EXPECT_EQ(shownNames, QStringList{u"Slow Set"_s});
    EXPECT_EQ(loading, QList<bool>({true, false}));
    EXPECT_EQ(sheet->cardNameLabel()->text(), u"Playlist: Slow Set"_s);
}

// While importing: the progress in the import button, "Cancel Import", no loading; Ctrl+Escape
// cancels (the sheet stays, saying so, and nothing more is submitted), a second one closes.
TEST(LinkSheets, ImportProgressAndCtrlEscape) {
    SheetFixture f;
    auto sheet = appleMusicSheet(f);
    sheet->show();
    load(*sheet, appleMusicLink(5));
    PlaylistImportViewModel& model = sheet->model();

    LogCapture log;
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    EXPECT_TRUE(model.isImporting());
    EXPECT_TRUE(sheet->importButton()->isBusy());
    EXPECT_FALSE(sheet->importButton()->isEnabled());
    EXPECT_EQ(sheet->importButton()->text(), u"Importing 0/5..."_s);
    EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel Import"_s);
    EXPECT_FALSE(sheet->loadButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return model.importProgress() == 2; }, 20s));
    EXPECT_EQ(sheet->importButton()->text(), u"Importing 2/5..."_s);
    QTest::keyClick(sheet.get(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(model.isImporting());
    EXPECT_FALSE(model.hasImportTask());
    ASSERT_TRUE(shown(sheet->errorRow()));
    EXPECT_EQ(sheet->errorLabel()->text(), u"Import cancelled"_s);
    EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
    EXPECT_EQ(sheet->importButton()->text(), u"Import Tracks"_s);
    EXPECT_TRUE(sheet->importButton()->isEnabled());
    EXPECT_TRUE(shown(sheet->card()));

    ASSERT_TRUE(
        waitUntil([&] { return log.linesSoFar().contains(u"⚠️ Import cancelled by user"_s); }, 20s));
    EXPECT_EQ(f.stack.receivedCalls().size(), 2);
    EXPECT_EQ(f.stack.storedRequests().size(), 2);

    QTest::keyClick(sheet.get(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// A run that lost tracks keeps the sheet open and says so: how many of how many failed and
// why the last one did when every one failed, else how many were added and which failed
// (the first three named); a run without a failure ends as a success and the sheet closes.
TEST(LinkSheets, ImportThatLostTracksStaysOpenAndSaysSo) {
    SheetFixture f;
    auto sheet = appleMusicSheet(f);
    sheet->show();
    load(*sheet, appleMusicLink(5));
    PlaylistImportViewModel& model = sheet->model();
    const struct {
        std::optional<int> refused; // the calls refused; none: all of them
        QString shown;
    } cases[] = {
        {std::nullopt, u"5 of 5 tracks failed to import: This event is closed."_s},
        {4, u"1 of 5 tracks added; 4 failed to import ('Generated Song 1', 'Generated Song 2', "
            u"'Generated Song 3' and 1 more): This event is closed."_s},
    };
    for (const auto& c : cases) {
        f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, c.refused);
        sheet->importButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !model.isImporting(); }, 30s));
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(shown(sheet->errorRow()));
        EXPECT_EQ(sheet->errorLabel()->text(), c.shown);
        EXPECT_TRUE(sheet->importButton()->isEnabled());
    }
    EXPECT_EQ(f.stack.storedRequests().size(), 1);

    sheet->importButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 30s));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(f.stack.storedRequests().size(), 6);
}

// A playlist whose later page keeps failing shows the tracks read before it and says in its
// card that only those were loaded, of the playlist's total; read whole, the card is as
// ever.
TEST(LinkSheets, CardOfAPlaylistReadInPart) {
    const struct {
        const char* name;
        MakeSheet make;
        QString link;
        QString pages;
    } cases[] = {
        {"Apple Music", appleMusicSheet, appleMusicLink(2000),
         u"/v1/catalog/us/playlists/pl.velmor-generated-2000/tracks"_s},
        {"Spotify", spotifySheet, spotifyLink(2000), u"/v1/playlists/velmorGenerated2000/tracks"_s},
    };
    SheetFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = c.make(f);
        sheet->show();
        f.standIn.script(
            {QJsonObject{{u"path"_s, c.pages}, {u"queryContains"_s, u"offset=1000"_s}, {u"status"_s, 500}}});
        load(*sheet, c.link);
        ASSERT_TRUE(shown(sheet->card()));
        EXPECT_FALSE(shown(sheet->errorRow()));
        EXPECT_EQ(sheet->cardStatusLabel()->text(),
                  u"1000 of 2000 songs loaded: the service stopped answering"_s);
        EXPECT_EQ(sheet->cardCountLabel()->text(), u"1000 songs will be added"_s);
        EXPECT_EQ(sheet->model().playlistData()->tracks.size(), 1000);

        f.standIn.script({});
        load(*sheet, c.link);
        EXPECT_EQ(sheet->cardStatusLabel()->text(), u"Playlist loaded successfully"_s);
        EXPECT_EQ(sheet->cardCountLabel()->text(), u"2000 songs will be added"_s);
    }
}

// A second start while a run goes is refused (every track once); a load running when the
// run starts is dropped and loading waits for the run: the card and the total stay on the
// playlist being imported.
TEST(LinkSheets, OneRunAtATimeOverTheCardShown) {
    SheetFixture f;
    f.standIn.script({slowAppleMusicPlaylist(u"pl.slow"_s, u"Slow Set"_s, {u"Late"_s}, 300)});
    auto sheet = appleMusicSheet(f);
    sheet->show();
    load(*sheet, appleMusicLink(3));
    PlaylistImportViewModel& model = sheet->model();
    PlaylistLinkViewModel& link = sheet->linkModel();
    int cardChanges = 0;
    QObject::connect(&model, &PlaylistImportViewModel::playlistDataChanged, [&] { ++cardChanges; });

    link.setPlaylistURL(u"https://music.apple.com/us/playlist/slow/pl.slow"_s);
    link.submitField();
    ASSERT_TRUE(model.isLoading());
    model.startImport();
    model.startImport();
    EXPECT_FALSE(model.isLoading());
    link.submitField();
    EXPECT_FALSE(model.isLoading()) << "no load while a run goes";
    EXPECT_FALSE(sheet->loadButton()->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 30s));
    EXPECT_EQ(cardChanges, 0);
    const QList<StoredRequest> stored = f.stack.storedRequests();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].title, u"Generated Song 1"_s);
    EXPECT_EQ(stored[2].title, u"Generated Song 3"_s);
}
