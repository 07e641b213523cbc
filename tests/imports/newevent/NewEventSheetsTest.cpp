// The three sheets that create an event from a playlist, offscreen: their texts, the form
// a loaded playlist brings, when each control is enabled, and the progress of a run.
#include "imports/ImportM3U8Sheet.h"
#include "imports/ImportPlaylistSheet.h"
#include "imports/ImportSpotifyPlaylistSheet.h"
#include "imports/NewEventFormView.h"
#include "imports/NewEventImportViewModel.h"
#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Card.h"
#include "tests/imports/fixtures/SheetFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Counts a widget as shown when it and each of its parents up to its window are not hidden, so the
// check works the same whether or not the sheet window itself is on screen.
bool shown(QWidget* widget) {
    return widget->isVisibleTo(widget->window());
}

// The texts of the labels the sheet shows, in no particular order.
QStringList labelTexts(QWidget* sheet) {
    // Collects the texts of every shown label anywhere under the sheet, so a test can ask whether
    // a text is on screen without knowing which widget holds it.
    QStringList texts;
    // findChildren searches the whole subtree, so labels inside the card and the form are
    // included; labels in a hidden card or form are dropped by the shown check.
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (shown(label))
            texts.append(label->text());
    }
    return texts;
}

// Replaces the link field's text: the selection is typed over, and an empty link is cleared with
// Backspace because typing an empty string would leave the old text in place.
void typeLink(PlaylistLinkSheet& sheet, const QString& link) {
    sheet.linkField()->selectAll();
    if (link.isEmpty())
        QTest::keyClick(sheet.linkField(), Qt::Key_Backspace);
    else
        QTest::keyClicks(sheet.linkField(), link);
}

// Types a link, presses Load and waits until loading has ended, whether it ended in a playlist or
// in an error.
void load(PlaylistLinkSheet& sheet, const QString& link) {
    typeLink(sheet, link);
    // The Load button must be enabled for the typed text, so even a link of blanks counts as
    // something to load.
    ASSERT_TRUE(sheet.loadButton()->isEnabled());
    QTest::mouseClick(sheet.loadButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.model().isLoading(); }, 20s));
}

// Clears the event name with Backspace before typing, so an empty name leaves the field empty and
// the model sees the cleared text.
void typeName(PlaylistImportSheet& sheet, const QString& name) {
    QLineEdit* field = sheet.eventForm()->nameField();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, name);
}

} // namespace

// Each sheet opens empty at 700 × 730 with its header, its source section and its buttons:
// no card, no form, no error row, "Create Event" disabled.
TEST(NewEventSheets, OpenEmptyWithTheirTexts) {
    // An anonymous user is enough here because nothing is submitted; only the sheets' texts and
    // controls are checked.
    NewEventSheetFixture f(NewEventStack::User::anonymous);
    // One row per sheet: texts[0] must be the title, texts[1] the subtitle, and every listed text
    // must appear among the shown labels.
    const struct {
        const char* name;
        std::function<PlaylistImportSheet*()> make;
        QStringList texts;
    } cases[] = {
        {"Apple Music",
         [&] { return new ImportPlaylistSheet(f.stack.state(), f.sources); },
         {u"New Event from Apple Music"_s, u"Create a new event from an Apple Music playlist"_s,
          u"Playlist URL"_s, u"Example: https://music.apple.com/us/playlist/my-playlist/pl.u-..."_s}},
        {"Spotify",
         [&] { return new ImportSpotifyPlaylistSheet(f.stack.state(), f.sources); },
         {u"New Event from Spotify"_s, u"Create a new event from a Spotify playlist"_s, u"Playlist URL"_s,
          u"Example: https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M"_s}},
        {"M3U8",
         [&] { return new ImportM3U8Sheet(f.stack.state(), f.sources, f.panel); },
         {u"New Event from M3U8 Playlist"_s, u"Create a new event from an M3U8 playlist file"_s,
          u"Playlist File"_s, u"No file selected"_s, u"Select an M3U8 or M3U playlist file"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr owns the sheet made by the case, so each sheet is destroyed before the
        // next case builds its own.
        std::unique_ptr<PlaylistImportSheet> sheet(c.make());
        sheet->show();
        EXPECT_EQ(sheet->size(), QSize(700, 730));
        EXPECT_EQ(sheet->titleLabel()->text(), c.texts[0]);
        EXPECT_EQ(sheet->subtitleLabel()->text(), c.texts[1]);
        const QStringList texts = labelTexts(sheet.get());
        for (const QString& text : c.texts)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
        // Link sheets and the file sheet differ in their source controls; the placeholder is
        // chosen by whether the title names Spotify.
        if (auto* link = dynamic_cast<PlaylistLinkSheet*>(sheet.get())) {
            EXPECT_EQ(link->linkField()->placeholderText(), c.texts[0].contains(u"Spotify"_s)
                                                                ? u"Paste Spotify playlist URL"_s
                                                                : u"Paste Apple Music playlist URL"_s);
            EXPECT_FALSE(link->loadButton()->isEnabled());
            // Return in the empty field must not start a load, just as the disabled Load button
            // cannot.
            QTest::keyClick(link->linkField(), Qt::Key_Return);
            EXPECT_FALSE(sheet->model().isLoading()) << "Return in an empty field does nothing";
        } else {
            // Only the M3U8 case reaches this branch, so the static_cast is to the file sheet; its
            // Choose button is usable from the start.
            EXPECT_TRUE(static_cast<PlaylistFileSheet*>(sheet.get())->chooseButton()->isEnabled());
        }
        EXPECT_FALSE(shown(sheet->card()));
        EXPECT_FALSE(shown(sheet->eventForm()));
        EXPECT_FALSE(shown(sheet->errorRow()));
        EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
        EXPECT_EQ(sheet->importButton()->text(), u"Create Event"_s);
        EXPECT_FALSE(sheet->importButton()->isEnabled());
        // Cancel while idle closes the sheet.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // With no run going, Cancel closes the sheet rather than cancelling anything.
        EXPECT_FALSE(sheet->isVisible());
    }
}

// A loaded playlist brings its card and the form, the name filled from the playlist only
// while none is there; the name as typed decides "Create Event"; the picker lists "None"
// and the four types; a failed load takes card and form away and keeps what the DJ set.
TEST(NewEventSheets, FormFollowsTheLoadsAndTheName) {
    NewEventSheetFixture f(NewEventStack::User::anonymous);
    ImportPlaylistSheet sheet(f.stack.state(), f.sources);
    sheet.show();
    NewEventImportViewModel& model = *sheet.newEventModel();
    NewEventFormView* form = sheet.eventForm();

    // A link of blanks is accepted for loading but yields the extraction error.
    load(sheet, u"   "_s);
    EXPECT_EQ(sheet.errorLabel()->text(), u"Could not extract playlist ID from URL."_s);
    // The generated playlist of five tracks is named "Generated 5", so the card shows that name
    // and "5 songs".
    load(sheet, appleMusicLink(5));
    ASSERT_TRUE(shown(sheet.card()));
    EXPECT_FALSE(shown(sheet.errorRow()));
    EXPECT_TRUE(shown(form));
    const QStringList texts = labelTexts(&sheet);
    for (const QString& text :
         {u"Playlist loaded successfully"_s, u"Playlist: Generated 5"_s, u"5 songs"_s, u"Event Name"_s,
          u"This will be the name of the new event"_s, u"Event Type (Optional)"_s, u"Clean Versions Only"_s,
          u"Filter explicit content and prioritize clean versions from your library"_s})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    EXPECT_EQ(form->nameField()->placeholderText(), u"Enter event name"_s);
    // The name field was empty, so it takes the playlist's name.
    EXPECT_EQ(form->nameField()->text(), u"Generated 5"_s);
    EXPECT_TRUE(sheet.importButton()->isEnabled());

    QStringList entries;
    for (int i = 0; i < form->typePicker()->count(); ++i)
        entries.append(form->typePicker()->itemText(i));
    EXPECT_EQ(entries, QStringList({u"None"_s, u"Wedding"_s, u"School Dance"_s, u"Corporate Event"_s,
                                    u"Private Party"_s}));
    // Index 2 is "School Dance"; index 0 is "None", which the model holds as no type at all.
    form->typePicker()->setCurrentIndex(2);
    EXPECT_EQ(model.selectedEventType(), u"School Dance"_s);
    form->typePicker()->setCurrentIndex(0);
    EXPECT_EQ(model.selectedEventType(), std::nullopt);
    form->cleanOnlySwitch()->click();
    EXPECT_TRUE(model.cleanOnly());

    // An empty name disables "Create Event", but a name of only blanks enables it, since the name
    // is not trimmed.
    typeName(sheet, QString());
    EXPECT_FALSE(sheet.importButton()->isEnabled()) << "no name";
    typeName(sheet, u"  "_s);
    EXPECT_TRUE(sheet.importButton()->isEnabled()) << "blanks are a name";
    // Loading another playlist over a name of blanks keeps that name: only an empty field is
    // filled from the playlist.
    load(sheet, appleMusicLink(3));
    EXPECT_EQ(model.eventName(), u"  "_s) << "a name present stays";
    typeName(sheet, QString());
    load(sheet, appleMusicLink(2));
    EXPECT_EQ(form->nameField()->text(), u"Generated 2"_s) << "an empty name is filled again";

    // A slow load over a loaded playlist: "Create Event" keeps its state while it runs.
    f.standIn.script({slowAppleMusicPlaylist(u"pl.slow"_s, u"Slow Set"_s, {u"Late"_s}, 500)});
    typeLink(sheet, u"https://music.apple.com/us/playlist/slow/pl.slow"_s);
    QTest::mouseClick(sheet.loadButton(), Qt::LeftButton);
    // During the slow load the previous playlist stays loaded, so Load is disabled while "Create
    // Event" stays enabled.
    EXPECT_TRUE(model.isLoading());
    EXPECT_FALSE(sheet.loadButton()->isEnabled());
    EXPECT_TRUE(sheet.importButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !model.isLoading(); }, 20s));

    // A link on another host fails to load: card and form go away and "Create Event" is disabled,
    // but the name and clean-only setting stay in the model.
    load(sheet, u"https://music.example.com/us/playlist/x/pl.abc"_s);
    EXPECT_FALSE(shown(sheet.card()));
    EXPECT_FALSE(shown(form));
    ASSERT_TRUE(shown(sheet.errorRow()));
    EXPECT_EQ(sheet.errorLabel()->text(), u"Could not extract playlist ID from URL."_s);
    EXPECT_EQ(model.eventName(), u"Generated 2"_s);
    EXPECT_TRUE(model.cleanOnly());
    EXPECT_FALSE(sheet.importButton()->isEnabled());
}

// The M3U8 sheet's panel asks for a playlist file with "Choose"; a cancelled panel changes
// nothing; a file that fails to load stays named above the error row.
TEST(NewEventSheets, M3U8PanelAndAFileThatFails) {
    // No event is submitted in this test, so the anonymous user suffices.
    NewEventSheetFixture f(NewEventStack::User::anonymous);
    // The temporary directory and both files are removed when the test ends.
    QTemporaryDir dir;
    // The file name holds spaces and a year; the card and the event name use it without its
    // extension.
    const QString good = dir.filePath(u"Sommerfest 2026.m3u8"_s);
    ASSERT_TRUE(writeM3U8(good, 4));
    const QString empty = dir.filePath(u"leer.m3u"_s);
    ASSERT_TRUE(writeM3U8(empty, 0));
    ImportM3U8Sheet sheet(f.stack.state(), f.sources, f.panel);
    sheet.show();
    // Sets the panel's answer before asking for a file; no path stands for a cancelled panel.
    const auto choose = [&](std::optional<QString> path) {
        f.panel->answer = path ? std::optional(QUrl::fromLocalFile(*path)) : std::nullopt;
        sheet.fileModel().chooseFile();
        ASSERT_TRUE(waitUntil([&] { return !sheet.model().isLoading(); }, 20s));
    };

    choose(good);
    // value(0) gives an empty string when the panel recorded nothing, so the comparison fails
    // instead of reading out of range.
    EXPECT_EQ(f.panel->messages.value(0), u"Select M3U8 Playlist File"_s);
    EXPECT_EQ(f.panel->prompts.value(0), u"Choose"_s);
    EXPECT_EQ(sheet.fileNameText(), u"Sommerfest 2026.m3u8"_s);
    EXPECT_EQ(sheet.cardNameLabel()->text(), u"Playlist: Sommerfest 2026"_s);
    EXPECT_EQ(sheet.cardCountLabel()->text(), u"4 songs"_s);
    EXPECT_EQ(sheet.eventForm()->nameField()->text(), u"Sommerfest 2026"_s);

    // A cancelled panel leaves the earlier file, its card and its name as they were.
    choose(std::nullopt);
    EXPECT_EQ(sheet.fileNameText(), u"Sommerfest 2026.m3u8"_s);
    EXPECT_TRUE(shown(sheet.card()));

    // A file with zero tracks fails to load; its name is still shown, and the event name from the
    // earlier file stays.
    choose(empty);
    EXPECT_EQ(sheet.fileNameText(), u"leer.m3u"_s);
    EXPECT_FALSE(shown(sheet.card()));
    ASSERT_TRUE(shown(sheet.errorRow()));
    EXPECT_EQ(sheet.errorLabel()->text(), u"No valid tracks found in the M3U8 file."_s);
    EXPECT_EQ(sheet.eventForm()->nameField()->text(), u"Sommerfest 2026"_s);
}

// While the event is made and filled: "Creating event 3/25..." after the third track,
// "Cancel Import", the form and "Choose File" still usable; a failed load meanwhile takes
// the card away and leaves "Creating event..."; Ctrl+Escape cancels.
TEST(NewEventSheets, ProgressWhileCreating) {
    // The default fixture user can create events, unlike the anonymous one, so the run goes past
    // creation.
    NewEventSheetFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Long Night.m3u8"_s);
    ASSERT_TRUE(writeM3U8(path, 25));
    const QString empty = dir.filePath(u"empty.m3u8"_s);
    ASSERT_TRUE(writeM3U8(empty, 0));
    ImportM3U8Sheet sheet(f.stack.state(), f.sources, f.panel);
    sheet.show();
    f.panel->answer = QUrl::fromLocalFile(path);
    sheet.fileModel().chooseFile();
    ASSERT_TRUE(waitUntil([&] { return sheet.model().playlistData().has_value(); }, 20s));

    QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
    // Waits for the third of the 25 tracks so the button text carries the count "3/25".
    ASSERT_TRUE(waitUntil([&] { return sheet.model().importProgress() == 3; }, 30s));
    EXPECT_EQ(sheet.importButton()->text(), u"Creating event 3/25..."_s);
    EXPECT_TRUE(sheet.importButton()->isBusy());
    EXPECT_FALSE(sheet.importButton()->isEnabled());
    EXPECT_EQ(sheet.cancelButton()->text(), u"Cancel Import"_s);
    EXPECT_TRUE(sheet.eventForm()->nameField()->isEnabled());
    EXPECT_TRUE(sheet.eventForm()->typePicker()->isEnabled());
    EXPECT_TRUE(sheet.eventForm()->cleanOnlySwitch()->isEnabled());
    EXPECT_TRUE(sheet.chooseButton()->isEnabled());

    // Loading the empty file during the run tests that a failed load does not stop or reset the
    // run.
    f.panel->answer = QUrl::fromLocalFile(empty);
    sheet.fileModel().chooseFile();
    ASSERT_TRUE(waitUntil([&] { return !sheet.model().isLoading(); }, 20s));
    EXPECT_FALSE(shown(sheet.card()));
    EXPECT_TRUE(sheet.model().isImporting()) << "the run keeps the tracks it started with";
    // With the card gone, the busy text drops its track count.
    EXPECT_EQ(sheet.importButton()->text(), u"Creating event..."_s);

    // Ctrl+Escape cancels the running import; unlike Cancel while idle, the sheet stays open with
    // "Import cancelled".
    QTest::keyClick(&sheet, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(sheet.model().isImporting());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.errorLabel()->text(), u"Import cancelled"_s);
    EXPECT_EQ(sheet.cancelButton()->text(), u"Cancel"_s);
}

// With the card, the form and an error of two lines, the sheet is as tall as they need:
// each of them, top to bottom, has its full height (the event's name is not cut) and none
// is drawn over the next.
TEST(NewEventSheets, ErrorRowLeavesTheFormWhole) {
    NewEventSheetFixture f;
    ImportPlaylistSheet sheet(f.stack.state(), f.sources);
    sheet.show();
    load(sheet, appleMusicLink(5));
    EXPECT_EQ(sheet.size(), QSize(700, 730));
    // The first four of five submissions are refused, so the run ends with the long failure
    // message that names the event and the lost tracks.
    f.stack.injectError(u"PERMISSION_DENIED"_s, u"This event is closed."_s, 4);
    QTest::mouseClick(sheet.importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.model().isImporting(); }, 40s));
    ASSERT_TRUE(shown(sheet.errorRow()));
    // Lets pending layout updates apply before the geometry of the parts is read.
    QApplication::processEvents();

    EXPECT_EQ(sheet.width(), 700);
    EXPECT_GE(sheet.height(), 730);
    NewEventFormView* form = sheet.eventForm();
    // The parts in their order on screen, top to bottom.
    const QList<QWidget*> column{sheet.card(),       form->nameField(),
                                 form->typePicker(), form->cleanOnlySwitch(),
                                 sheet.errorRow(),   sheet.importButton()};
    int above = 0;
    for (QWidget* part : column) {
        SCOPED_TRACE(part->objectName().toStdString() + " " + part->metaObject()->className());
        // Each part's rectangle in the sheet's coordinates, so parts with different parents can be
        // compared.
        const QRect area(part->mapTo(&sheet, QPoint(0, 0)), part->size());
        // Widgets whose height depends on their width, such as wrapping labels, are measured at
        // their actual width; others by their size hint.
        const int needed =
            part->hasHeightForWidth() ? part->heightForWidth(part->width()) : part->sizeHint().height();
        EXPECT_GE(area.height(), needed);
        // No part may start above the previous one's end: a part at top 10 and height 20 has
        // bottom 29, so the next must start at 30 or below.
        EXPECT_GE(area.top(), above);
        above = area.bottom() + 1;
    }
    // The last part must end within the sheet, so the taller content grew the sheet instead of
    // being clipped.
    EXPECT_LE(above, sheet.height());
    EXPECT_EQ(form->nameField()->text(), u"Generated 5"_s);
}
