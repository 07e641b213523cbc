/*
 * Tests the create-event sheet and the new-event chooser against the application state of a
 * ShellFixture. The create sheet is checked for when its button is enabled, what its type picker
 * returns, how Ctrl+Return creates and selects an event, and that a failed creation still closes
 * it. The chooser is checked for closing at once while setting its option's show flag only after a
 * delay, and for setting none when closed. Flags takes a snapshot of the four show flags, so each
 * expectation compares all of them in one step.
 */
#include "app/CreateEventSheet.h"
#include "app/NewEventOptionsSheet.h"
#include "app/OptionButton.h"
#include "tests/app/fixtures/ShellFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The defaulted == compares all four members, which lets EXPECT_EQ and waitUntil check the whole
// set at once.
struct Flags {
    bool createEvent, importPlaylist, spotify, m3u8;
    friend bool operator==(const Flags&, const Flags&) = default;
};

// Fills the members in declaration order: create, Apple Music import, Spotify import, M3U8 import.
Flags flags(const MacAppState& s) {
    return {s.showCreateEvent(), s.showImportPlaylist(), s.showImportSpotifyPlaylist(), s.showImportM3U8()};
}

} // namespace

// Create is disabled only for an empty name: one space counts, as typed.
TEST(CreateEventSheet, CreateEnabledByAnyCharacter) {
    ShellFixture f;
    CreateEventSheet sheet(*f.state);
    sheet.show();
    struct Case {
        QString name;
        bool enabled;
    };
    // The empty name comes again at the end to show that clearing a typed name disables the button
    // again.
    for (const Case& c : {Case{u""_s, false}, Case{u"   "_s, true}, Case{u"a"_s, true}, Case{u""_s, false}}) {
        sheet.nameField()->setText(c.name);
        EXPECT_EQ(sheet.createButton()->isEnabled(), c.enabled) << '"' << c.name.toStdString() << '"';
    }
    // Five types, with "None" at index 0 standing for no type, hence nullopt until index 2 is
    // chosen.
    EXPECT_EQ(sheet.typePicker()->count(), 5);
    EXPECT_EQ(sheet.typePicker()->itemText(0), u"None"_s);
    EXPECT_EQ(sheet.typePicker()->itemText(2), u"School Dance"_s);
    EXPECT_EQ(sheet.selectedEventType(), std::nullopt);
    sheet.typePicker()->setCurrentIndex(2);
    EXPECT_EQ(sheet.selectedEventType(), u"School Dance"_s);
}

// Ctrl+Return with an empty name does nothing; with a name it creates the event as typed, closes and selects
// it.
TEST(CreateEventSheet, CtrlReturnCreatesOnlyWithAName) {
    ShellFixture f;
    f.signInApple();
    CreateEventSheet sheet(*f.state);
    sheet.show();
    // A creation changes the state's loading flag, so a count of zero after the key shows nothing
    // was started.
    QSignalSpy loading(f.state.get(), &MacAppState::isLoadingChanged);
    QTest::keyClick(&sheet, Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(loading.count(), 0) << "no creation for an empty name";
    EXPECT_TRUE(sheet.isVisible());

    // Typed with its leading and trailing spaces, which the stored name keeps unchanged.
    QTest::keyClicks(sheet.nameField(), u"  Prom Night "_s);
    sheet.typePicker()->setCurrentIndex(2);
    QSignalSpy finished(&sheet, &CreateEventSheet::creationFinished);
    QTest::keyClick(&sheet, Qt::Key_Return, Qt::ControlModifier);
    // Checked right after the key, while the creation is still running.
    EXPECT_TRUE(sheet.isCreating());
    EXPECT_FALSE(sheet.createButton()->isEnabled()) << "busy while the creation runs";
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(f.state->selectedEvent().has_value());
    EXPECT_EQ(f.state->selectedEvent()->name, u"  Prom Night "_s);
    EXPECT_EQ(f.state->selectedEvent()->eventType, u"School Dance"_s);
    EXPECT_EQ(f.state->sidebarSelection(), SidebarItem::event(f.state->selectedEvent()->id));
}

// A failed creation (anonymous user) still closes the sheet; the message waits in the state.
TEST(CreateEventSheet, FailureClosesSheetAndLeavesMessage) {
    ShellFixture f;
    // An anonymous user instead of an Apple one, so the creation fails and the state records a
    // message.
    run(f.authFixture.auth->signInAnonymously());
    CreateEventSheet sheet(*f.state);
    sheet.show();
    sheet.nameField()->setText(u"Party"_s);
    QSignalSpy finished(&sheet, &CreateEventSheet::creationFinished);
    sheet.createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_TRUE(f.state->errorMessage().has_value());
    EXPECT_TRUE(f.state->errorMessage()->startsWith(u"Failed to create event: "_s));
}

// Each choice closes the chooser at once and sets exactly its own flag 0.3 s later.
TEST(NewEventOptionsSheet, ChoiceSetsOnlyItsFlagAfterDelay) {
    struct Case {
        int row;
        QString title;
        Flags expected;
    };
    const Case cases[] = {
        {0, u"Blank Event"_s, {true, false, false, false}},
        {1, u"From Apple Music Playlist"_s, {false, true, false, false}},
        {2, u"From Spotify Playlist"_s, {false, false, true, false}},
        {3, u"From M3U8 Playlist File"_s, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so a flag set by one choice cannot show up in the next.
        ShellFixture f;
        auto* sheet = new NewEventOptionsSheet(*f.state);
        // The sheet is heap-made and deletes itself when the click closes it.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        OptionButton* option = sheet->options().at(c.row);
        EXPECT_EQ(option->title(), c.title);
        QTest::mouseClick(option, Qt::LeftButton);
        EXPECT_FALSE(sheet->isVisible()) << "closed at once";
        // 200 ms is short of the 0.3 s delay, so every flag must still be false.
        QTest::qWait(200);
        EXPECT_EQ(flags(*f.state), (Flags{false, false, false, false}))
            << c.title.toStdString() << ": not yet";
        ASSERT_TRUE(waitUntil([&] { return flags(*f.state) == c.expected; }, std::chrono::seconds(2)))
            << c.title.toStdString();
        // A further wait shows no other flag is set later and the chooser's own flag stays
        // cleared.
        QTest::qWait(400);
        EXPECT_EQ(flags(*f.state), c.expected);
        EXPECT_FALSE(f.state->showNewEventOptions());
    }
}

// The close button closes the chooser and sets no flag; hovering tints a row and leaving clears it.
TEST(NewEventOptionsSheet, CloseSetsNoFlagAndHoverTints) {
    ShellFixture f;
    NewEventOptionsSheet sheet(*f.state);
    sheet.show();
    OptionButton* row = sheet.options().first();
    // The enter and leave events are sent straight to the row, so no real pointer is needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->isHovering());

    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    // Longer than the 0.3 s delay, so any flag the close had set would have arrived by now.
    QTest::qWait(500);
    EXPECT_EQ(flags(*f.state), (Flags{false, false, false, false}));
}
