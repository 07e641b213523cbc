#include "imports/AddTracksFromAppleMusicSheet.h"
#include "imports/AddTracksFromSpotifySheet.h"
#include "imports/PlaylistLinkViewModel.h"
#include "platform/artwork/ArtworkView.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Card.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/imports/fixtures/TcpRelay.h"
#include "tests/sources/support/LogCapture.h"
#include "tests/support/DevStack.h"

#include <QJsonArray>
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
// (the first three named); a retry that gets the rest in ends as a success and the sheet
// closes.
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

    // The retry adds the four that are still missing, and the sheet ends as a success.
    sheet->importButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 30s));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(f.stack.storedRequests().size(), 5);
}

// After a run that lost tracks the button offers to retry them, and a retry submits those
// alone (a playlist read in part likewise: only what was read): some fail again and only
// they remain, until a retry gets them all in and the sheet ends as a success. Every track
// is in the event once.
TEST(LinkSheets, RetryAddsOnlyTheLostTracks) {
    const struct {
        const char* name;
        int tracks; // as loaded
        bool inPart;
    } cases[] = {{"whole playlist", 5, false}, {"playlist read in part", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SheetFixture f;
        const QStringList titles = generatedTitles(c.tracks);
        QString link = appleMusicLink(c.tracks);
        if (c.inPart) {
            // Three of five: the page after them keeps failing.
            link = u"https://music.apple.com/us/playlist/part/pl.part"_s;
            QJsonObject first = slowAppleMusicPlaylist(u"pl.part"_s, u"Part Set"_s, titles, 0);
            QJsonObject playlist =
                first.value(u"json"_s).toObject().value(u"data"_s).toArray().at(0).toObject();
            QJsonObject tracks = playlist.value(u"relationships"_s).toObject().value(u"tracks"_s).toObject();
            tracks.insert(u"next"_s, QString(f.standIn.base().path() +
                                             u"/v1/catalog/us/playlists/pl.part/tracks?offset=3"_s));
            tracks.insert(u"meta"_s, QJsonObject{{u"total"_s, 5}});
            playlist.insert(u"relationships"_s, QJsonObject{{u"tracks"_s, tracks}});
            first.insert(u"json"_s, QJsonObject{{u"data"_s, QJsonArray{playlist}}});
            f.standIn.script({first, QJsonObject{{u"path"_s, u"/v1/catalog/us/playlists/pl.part/tracks"_s},
                                                 {u"status"_s, 500}}});
        }
        auto sheet = appleMusicSheet(f);
        sheet->show();
        load(*sheet, link);
        if (c.inPart) {
            ASSERT_EQ(sheet->cardStatusLabel()->text(),
                      u"3 of 5 songs loaded: the service stopped answering"_s);
        }
        PlaylistImportViewModel& model = sheet->model();
        const auto callsSoFar = [&] {
            QStringList called;
            for (const ReceivedCall& call : f.stack.receivedCalls())
                called.append(call.title);
            return called;
        };
        const int n = c.tracks;
        const QString reason = u": This event is closed."_s;

        // All but the last refused.
        f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, n - 1);
        QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !model.isImporting(); }, 30s));
        EXPECT_EQ(callsSoFar(), titles);
        EXPECT_TRUE(sheet->errorLabel()->text().startsWith(u"1 of "_s + QString::number(n) +
                                                           u" tracks added; "_s + QString::number(n - 1) +
                                                           u" failed to import ("_s));
        const QString retryAll = u"Retry "_s + QString::number(n - 1) + u" Failed Tracks"_s;
        EXPECT_EQ(sheet->importButton()->text(), retryAll);
        EXPECT_TRUE(sheet->importButton()->isEnabled());

        // The retry: the first of them refused again.
        f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, 1);
        QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
        const QString retrying = u"Retrying 0/"_s + QString::number(n - 1) + u"..."_s;
        EXPECT_EQ(sheet->importButton()->text(), retrying);
        ASSERT_TRUE(waitUntil([&] { return !model.isImporting(); }, 30s));
        EXPECT_EQ(callsSoFar().mid(n), titles.first(n - 1));
        EXPECT_EQ(sheet->errorLabel()->text(),
                  QString::number(n - 1) + u" of "_s + QString::number(n) +
                      u" tracks added; 1 failed to import ('Generated Song 1')"_s + reason);
        EXPECT_EQ(sheet->importButton()->text(), u"Retry 1 Failed Track"_s);
        if (c.inPart) {
            EXPECT_EQ(sheet->cardStatusLabel()->text(),
                      u"3 of 5 songs loaded: the service stopped answering"_s);
        }

        // The last retry gets it in: the sheet closes as after any successful import.
        QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 30s));
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(callsSoFar().mid(2 * n - 1), QStringList{titles.first()});
        EXPECT_EQ(sortedTitles(f.stack.storedRequests()), titles);
    }
}

// A retry cancelled while a track is in flight, and pressed again at once: the new run
// waits for that track's answer and then adds only what is still missing; nothing is in the
// event twice.
TEST(LinkSheets, RetryCancelledAndPressedAgainDoublesNothing) {
    TcpRelay functions(devstack::functionsHost());
    SheetFixture f(functions.host());
    auto sheet = appleMusicSheet(f);
    sheet->show();
    load(*sheet, appleMusicLink(5));
    PlaylistImportViewModel& model = sheet->model();
    f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, 4);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model.isImporting(); }, 30s));
    ASSERT_EQ(sheet->importButton()->text(), u"Retry 4 Failed Tracks"_s);

    LogCapture log;
    functions.hold();
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return functions.isHoldingData(); }, 20s));
    QTest::keyClick(sheet.get(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(sheet->errorLabel()->text(), u"Import cancelled"_s);
    EXPECT_EQ(sheet->importButton()->text(), u"Retry 4 Failed Tracks"_s);
    ASSERT_TRUE(sheet->importButton()->isEnabled());
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    EXPECT_TRUE(model.isImporting());
    functions.release();

    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 30s));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(log.lines().contains(u"⚠️ Import cancelled by user"_s));
    EXPECT_EQ(sortedTitles(f.stack.storedRequests()), generatedTitles(5));
}

// A playlist loaded afresh after a run that lost tracks starts afresh: the button imports
// the whole playlist again.
TEST(LinkSheets, FreshLoadStartsAfresh) {
    SheetFixture f;
    auto sheet = appleMusicSheet(f);
    sheet->show();
    load(*sheet, appleMusicLink(3));
    f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, 2);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().isImporting(); }, 30s));
    ASSERT_EQ(sheet->importButton()->text(), u"Retry 2 Failed Tracks"_s);

    load(*sheet, appleMusicLink(3));
    EXPECT_EQ(sheet->importButton()->text(), u"Import Tracks"_s);
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }, 30s));
    EXPECT_EQ(f.stack.receivedCalls().size(), 6);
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
