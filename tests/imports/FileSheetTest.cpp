/*
 * Tests the M3U8 import sheet against the fixture's stack. Each case writes a file into a
 * temporary folder and hands its URL to the fixture's answering panel. It then clicks "Choose
 * File" and checks the sheet's name label, card, error row and buttons once the read is over. The
 * second test goes on to import and reads back what the stack stored. The helpers make each choice
 * finish before the checks that follow it, so every check sees a completed read and never one
 * still running.
 */
#include "imports/AddTracksFromM3U8Sheet.h"
#include "imports/PlaylistFileViewModel.h"
#include "platform/artwork/ArtworkView.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Card.h"
#include "platform/style/ElidedLabel.h"
#include "tests/imports/fixtures/SheetFixture.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Writes text into a file named in dir and returns its local-file URL, the form the panel answers
// with. If the file cannot be opened, the test is marked failed but still goes on with the URL.
QUrl writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return QUrl::fromLocalFile(path);
}

// There are three entries. Two have an EXTINF line naming "Artist - Title", and the last is a bare
// path. The import test expects that bare path to come in as "Untitled Groove" by "Unknown
// Artist".
const QByteArray weddingSet = "#EXTM3U\n"
                              "#EXTINF:215,Band - Alpha Storm\n"
                              "/music/Band - Alpha Storm.mp3\n"
                              "#EXTINF:200,Crew - Night Drive\n"
                              "/music/Crew - Night Drive.mp3\n"
                              "/music/Untitled Groove.mp3\n";

// Picks the panel's answer with the "Choose File" button and waits for the read.
void choose(AddTracksFromM3U8Sheet& sheet, AnsweringPlaylistPanel& panel, std::optional<QUrl> answer) {
    // Whatever the panel answers is set before the click, because the sheet asks the panel as soon
    // as the button is pressed.
    panel.answer = std::move(answer);
    // The message count is taken before the click. The wait then ends only once this click has
    // reached the panel, not on a message left over from an earlier choice.
    const qsizetype asked = panel.messages.size();
    QTest::mouseClick(sheet.chooseButton(), Qt::LeftButton);
    // The wait also needs loading to have ended. A cancelled answer starts no read, so the wait
    // ends as soon as the panel has been asked.
    ASSERT_TRUE(waitUntil([&] { return panel.messages.size() > asked && !sheet.model().isLoading(); }, 10s));
}

// This asks whether the widget would show if its window were shown. The result then depends only
// on the sheet hiding or showing its own rows and card.
bool shown(QWidget* widget) {
    return widget->isVisibleTo(widget->window());
}

} // namespace

// The file sheet opens with no file; a picked file is read at once (its name shown, then
// its card); a cancelled panel changes nothing; a file without entries shows the reader's
// message beside its name; a long name is shortened in the middle, extension kept.
TEST(FileSheet, PickedFileShowsItsCardOrItsFailure) {
    SheetFixture f;
    QTemporaryDir dir;
    AddTracksFromM3U8Sheet sheet(f.stack.event, f.services());
    sheet.show();
    EXPECT_EQ(sheet.titleLabel()->text(), u"Import from M3U8 Playlist"_s);
    EXPECT_EQ(sheet.fileNameText(), u"No file selected"_s);
    EXPECT_FALSE(shown(sheet.card()));
    EXPECT_FALSE(shown(sheet.errorRow()));
    EXPECT_FALSE(sheet.importButton()->isEnabled());
    EXPECT_TRUE(sheet.chooseButton()->isEnabled());

    bool spinnerDuringRead = false;
    // The button state is sampled at the moment loading begins. Once the read finishes, the
    // spinner and the disabled state are gone, so a check after choose could not see them.
    QObject::connect(&sheet.model(), &PlaylistImportViewModel::isLoadingChanged, [&] {
        if (sheet.model().isLoading())
            spinnerDuringRead = sheet.chooseButton()->isBusy() && !sheet.chooseButton()->isEnabled();
    });
    choose(sheet, *f.panel, writeFile(dir, u"Wedding Set.m3u8"_s, weddingSet));
    EXPECT_EQ(f.panel->messages.last(), u"Select an M3U8 or M3U playlist file"_s);
    EXPECT_TRUE(spinnerDuringRead);
    EXPECT_EQ(sheet.fileNameText(), u"Wedding Set.m3u8"_s);
    ASSERT_TRUE(shown(sheet.card()));
    EXPECT_EQ(sheet.cardNameLabel()->text(), u"Playlist: Wedding Set"_s);
    EXPECT_EQ(sheet.cardCountLabel()->text(), u"3 songs will be added"_s);
    EXPECT_FALSE(shown(sheet.cardArtwork()));
    EXPECT_TRUE(sheet.importButton()->isEnabled());

    // No URL is a cancelled panel: the earlier file's name and card must stay as they were.
    choose(sheet, *f.panel, std::nullopt);
    EXPECT_EQ(sheet.fileNameText(), u"Wedding Set.m3u8"_s);
    EXPECT_TRUE(shown(sheet.card()));

    // A file with only the header holds no entries. The reader's message replaces the card, and
    // Import is disabled.
    choose(sheet, *f.panel, writeFile(dir, u"only-header.m3u"_s, "#EXTM3U\n"));
    EXPECT_EQ(sheet.fileNameText(), u"only-header.m3u"_s);
    EXPECT_FALSE(shown(sheet.card()));
    ASSERT_TRUE(shown(sheet.errorRow()));
    EXPECT_EQ(sheet.errorLabel()->text(), u"No valid tracks found in the M3U8 file."_s);
    EXPECT_FALSE(sheet.importButton()->isEnabled());

    const QString longName =
        u"Saturday Night Reception With Every Request From The Dance Floor Of The Grand Hall.m3u8"_s;
    choose(sheet, *f.panel, writeFile(dir, longName, weddingSet));
    EXPECT_FALSE(shown(sheet.errorRow()));
    EXPECT_EQ(sheet.fileNameText(), longName);
    // The label is shortened once the row's layout has given it its new width.
    waitUntil([&] { return sheet.fileLabel()->shownText().startsWith(u"Saturday"_s); }, 2s);
    const QString drawn = sheet.fileLabel()->shownText();
    EXPECT_TRUE(drawn.startsWith(u"Saturday"_s)) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith(u".m3u8"_s)) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(u'…')) << drawn.toStdString();
}

// A file's entries go in as suggestions with their titles and artists ("Unknown Artist"
// where the file names none), never with artwork or the entries' paths.
TEST(FileSheet, EntriesImportWithoutArtwork) {
    SheetFixture f;
    QTemporaryDir dir;
    AddTracksFromM3U8Sheet sheet(f.stack.event, f.services());
    sheet.show();
    choose(sheet, *f.panel, writeFile(dir, u"Wedding Set.m3u8"_s, weddingSet));
    sheet.importButton()->click();
    EXPECT_EQ(sheet.importButton()->text(), u"Importing 0/3..."_s);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isVisible(); }, 30s));

    const QList<StoredRequest> stored = f.stack.storedRequests();
    ASSERT_EQ(stored.size(), 3);
    const QStringList expected[] = {{u"Alpha Storm"_s, u"Band"_s},
                                    {u"Night Drive"_s, u"Crew"_s},
                                    {u"Untitled Groove"_s, u"Unknown Artist"_s}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stored[i].title, expected[i][0]);
        EXPECT_EQ(stored[i].artist, expected[i][1]);
        EXPECT_EQ(stored[i].notes, u"Suggested By Event DJ"_s);
        EXPECT_FALSE(stored[i].artworkURL);
        EXPECT_TRUE(stored[i].isPlaylistImport);
    }
}
