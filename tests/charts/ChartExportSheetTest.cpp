/*
 * Drives TopSongsExportView the way a user would, over a small chart library whose save panel is
 * held instead of shown. Each test shows the sheet and waits until matching finishes. It then
 * reads rows, candidate lines, labels and buttons and checks them against the view model. Clicks
 * and keys change selections and formats, and export starts from the button or from Ctrl+Return.
 * Tests finish an export by calling the held completion with a path, which brings up the error or
 * success alert.
 */
#include "charts/ChartSavePanel.h"
#include "charts/TopSongMatchRow.h"
#include "charts/TopSongsExportView.h"
#include "charts/TopSongsExportViewModel.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/charts/fixtures/ChartsStack.h"
#include "tests/support/SessionFixtures.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Keeps the completion instead of opening a dialog; a non-empty completion is how the tests tell
// that an export was started.
class HeldSavePanel final : public ChartSavePanel {
public:
    Completion completion;
    void open(const QString&, ExportFormat, Completion done) override { completion = std::move(done); }
};

// Three library files: the original has album Tides and 215.9 s; the radio edit has no album and
// 190.2 s; the live take repeats the title "Golden Hour" and has no duration.
struct SheetFixture {
    SheetFixture(QList<TopSong> songs, bool isGlobal)
        : library(QList<MusicLibraryFile>{chartLibraryFile(u"/music/Golden Hour.mp3"_s, u"Golden Hour"_s,
                                                           u"Mira Vale"_s, u"Tides"_s, 215.9),
                                          chartLibraryFile(u"/music/Golden Hour (Radio Edit).mp3"_s,
                                                           u"Golden Hour (Radio Edit)"_s, u"Mira Vale"_s,
                                                           std::nullopt, 190.2),
                                          chartLibraryFile(u"/music/Golden Hour (Live).mp3"_s,
                                                           u"Golden Hour"_s, u"Mira Vale"_s, u"Live"_s)}),
          panel(std::make_shared<HeldSavePanel>()),
          sheet(std::move(songs), isGlobal, ChartServices{*library.scanner, nullptr, panel}) {}
    // Declared before sheet, and so constructed before it, because the sheet's initializer uses
    // the scanner and the panel; the sheet is destroyed first.
    ChartLibrary library;
    std::shared_ptr<HeldSavePanel> panel;
    TopSongsExportView sheet;
};

} // namespace

// The sheet shows the matching view from its first frame, then every song with its candidates: the
// chosen one marked, artist and album ("Unknown Album" without one), the length when known, or
// "No match found in library"; the header counts the selected songs.
TEST(ChartExportSheet, ShowsMatchesAndCounts) {
    SheetFixture f(
        {chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 9), chartSong(u"Nothing Alike"_s, u"Nobody"_s, 2)},
        true);
    // The size is checked before show(), so it is the sheet's own starting size.
    EXPECT_EQ(f.sheet.titleLabel()->text(), u"Export Global Top 100"_s);
    EXPECT_EQ(f.sheet.size(), QSize(700, 600));
    // Loading is still shown before show(), so matching has not finished at construction time.
    EXPECT_TRUE(f.sheet.showsLoading());
    f.sheet.show();
    ASSERT_TRUE(waitUntil([&] { return !f.sheet.showsLoading(); }));
    // Only the first song has candidates, and unmatched songs start unselected, hence 1 of 2.
    EXPECT_EQ(f.sheet.countLabel()->text(), u"1 of 2 songs selected"_s);
    EXPECT_EQ(f.sheet.selectAllButton()->text(), u"Select All"_s);
    EXPECT_TRUE(f.sheet.exportButton()->isEnabled());
    EXPECT_EQ(f.sheet.formatButton(0)->text(), u"M3U8 Playlist"_s);
    EXPECT_TRUE(f.sheet.formatButton(0)->isChecked());
    EXPECT_EQ(f.sheet.formatButton(1)->text(), u"CSV"_s);

    ASSERT_EQ(f.sheet.rows().size(), 2);
    TopSongMatchRow* matched = f.sheet.rows()[0];
    EXPECT_TRUE(matched->checkBox()->isChecked());
    EXPECT_EQ(matched->votesLabel()->text(), u"9"_s);
    ASSERT_EQ(matched->candidateLines().size(), 3);
    EXPECT_EQ(matched->candidateLines()[0]->accessibleName(), u"checkmark.circle.fill"_s);
    EXPECT_EQ(matched->candidateLines()[1]->accessibleName(), u"circle"_s);
    // 215.9 s is truncated to 215 s, which is 3 min 35 s and is shown as "3:35".
    EXPECT_EQ(matched->candidateTexts(0), (QStringList{u"Golden Hour"_s, u"Mira Vale - Tides"_s, u"3:35"_s}));
    // The order of the two other candidates is not fixed, so their texts are joined and searched
    // together.
    QStringList unknownAlbum = matched->candidateTexts(1) + matched->candidateTexts(2);
    EXPECT_TRUE(unknownAlbum.contains(u"Mira Vale - Unknown Album"_s))
        << unknownAlbum.join(u'|').toStdString();
    EXPECT_EQ(f.sheet.rows()[1]->candidateLines().size(), 0);
    ASSERT_TRUE(f.sheet.rows()[1]->noMatchNotice());
    EXPECT_FALSE(f.sheet.rows()[1]->checkBox()->isChecked());

    // A click on another candidate marks it; the checkbox and "Select All" act on the model.
    matched->candidateLines()[2]->click();
    // Waits until the mark has moved to the third line, checking that the row still has three
    // lines.
    ASSERT_TRUE(waitUntil([&] {
        return matched->candidateLines().size() == 3 &&
               matched->candidateLines()[2]->accessibleName() == u"checkmark.circle.fill"_s;
    }));
    EXPECT_EQ(f.sheet.viewModel().songMatches()[0].selectedMatchIndex, 2);
    // Unticking the only selected song leaves 0 of 2 and disables Export.
    matched->checkBox()->click();
    EXPECT_FALSE(f.sheet.viewModel().songMatches()[0].isSelected);
    EXPECT_EQ(f.sheet.countLabel()->text(), u"0 of 2 songs selected"_s);
    EXPECT_FALSE(f.sheet.exportButton()->isEnabled());
    // Select All also ticks the unmatched song, giving 2 of 2, and the button switches to
    // "Deselect All".
    f.sheet.selectAllButton()->click();
    EXPECT_EQ(f.sheet.countLabel()->text(), u"2 of 2 songs selected"_s);
    EXPECT_EQ(f.sheet.selectAllButton()->text(), u"Deselect All"_s);
    f.sheet.formatButton(1)->click();
    EXPECT_EQ(f.sheet.viewModel().selectedFormat(), ExportFormat::csv);
}

// An empty chart: 0 of 0, "Select All" does nothing, "Export" is disabled; the own chart's title.
TEST(ChartExportSheet, EmptyChart) {
    // isGlobal false gives the "My Top 100" title.
    SheetFixture f({}, false);
    f.sheet.show();
    ASSERT_TRUE(waitUntil([&] { return !f.sheet.showsLoading(); }));
    EXPECT_EQ(f.sheet.titleLabel()->text(), u"Export My Top 100"_s);
    EXPECT_EQ(f.sheet.countLabel()->text(), u"0 of 0 songs selected"_s);
    // With no songs nothing is ever all selected, so the button keeps "Select All" and Export
    // stays disabled.
    f.sheet.selectAllButton()->click();
    EXPECT_EQ(f.sheet.selectAllButton()->text(), u"Select All"_s);
    EXPECT_FALSE(f.sheet.exportButton()->isEnabled());
}

// "Export Error" shows the write's description and its "OK" returns to the list with every choice
// kept; "Export Complete" says "Playlist exported successfully!" and its "OK" closes the sheet.
TEST(ChartExportSheet, Alerts) {
    QTemporaryDir dir;
    SheetFixture f({chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 9)}, true);
    f.sheet.show();
    ASSERT_TRUE(waitUntil([&] { return !f.sheet.showsLoading(); }));
    // A non-default choice, so the test can check afterwards that the error alert kept it.
    f.sheet.viewModel().selectMatch(0, 1);

    f.sheet.exportButton()->click();
    ASSERT_TRUE(f.panel->completion);
    // An ordinary file named "file" becomes the parent of the destination, so writing
    // "file/Top100.m3u8" fails.
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.panel->completion(dir.filePath(u"file/Top100.m3u8"_s));
    ASSERT_TRUE(waitUntil([&] { return f.sheet.alert() != nullptr; }));
    EXPECT_EQ(f.sheet.alert()->text(), u"Export Error"_s);
    // The alert shows the view model's error message, which must not be empty.
    EXPECT_EQ(f.sheet.alert()->informativeText(), f.sheet.viewModel().exportErrorMessage());
    EXPECT_FALSE(f.sheet.alert()->informativeText().isEmpty());
    f.sheet.alert()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(waitUntil([&] { return f.sheet.alert() == nullptr; }));
    // Dismissing the error clears the model's error flag, and the sheet stays open.
    EXPECT_FALSE(f.sheet.viewModel().showExportError());
    EXPECT_TRUE(f.sheet.isVisible());
    EXPECT_EQ(f.sheet.viewModel().songMatches()[0].selectedMatchIndex, 1);

    f.sheet.exportButton()->click();
    // Same sheet, now a writable path directly in the temporary folder.
    f.panel->completion(dir.filePath(u"Top100.m3u8"_s));
    ASSERT_TRUE(waitUntil([&] { return f.sheet.alert() != nullptr; }));
    EXPECT_EQ(f.sheet.alert()->text(), u"Export Complete"_s);
    EXPECT_EQ(f.sheet.alert()->informativeText(), u"Playlist exported successfully!"_s);
    f.sheet.alert()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(waitUntil([&] { return !f.sheet.isVisible(); }));
    // The success OK closes the sheet with QDialog::Accepted, not a rejection.
    EXPECT_EQ(f.sheet.result(), QDialog::Accepted);
}

// Plain Return, wherever the focus is in the sheet, neither changes the ticks or the format nor
// exports or closes; Ctrl+Return exports.
TEST(ChartExportSheet, ReturnChangesNothingCtrlReturnExports) {
    SheetFixture f(
        {chartSong(u"Golden Hour"_s, u"Mira Vale"_s, 9), chartSong(u"Nothing Alike"_s, u"Nobody"_s, 2)},
        true);
    f.sheet.show();
    ASSERT_TRUE(waitUntil([&] { return !f.sheet.showsLoading(); }));
    ASSERT_EQ(f.sheet.rows().size(), 2);
    // Every kind of focus target, including Cancel and Export, must ignore plain Return.
    const std::pair<const char*, QWidget*> focused[] = {{"the sheet", &f.sheet},
                                                        {"a row's tick", f.sheet.rows()[0]->checkBox()},
                                                        {"Select All", f.sheet.selectAllButton()},
                                                        {"CSV", f.sheet.formatButton(1)},
                                                        {"Cancel", f.sheet.cancelButton()},
                                                        {"Export", f.sheet.exportButton()}};
    for (const auto& [name, widget] : focused) {
        SCOPED_TRACE(name);
        widget->setFocus();
        // Both the main Return key and the keypad Enter are sent to each target.
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClick(widget, Qt::Key_Enter, Qt::KeypadModifier);
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(f.sheet.countLabel()->text().toStdString(), "1 of 2 songs selected");
        EXPECT_TRUE(f.sheet.viewModel().songMatches()[0].isSelected);
        EXPECT_EQ(f.sheet.viewModel().selectedFormat(), ExportFormat::m3u8);
        // No completion was stored, so no export was started.
        EXPECT_FALSE(f.panel->completion) << "no export";
        EXPECT_TRUE(f.sheet.isVisible());
    }
    // Sent to the sheet itself; the stored completion shows that Ctrl+Return started an export.
    QTest::keyClick(&f.sheet, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f.panel->completion);
}
