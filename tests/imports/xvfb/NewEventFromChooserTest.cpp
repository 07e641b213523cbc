// The way a DJ makes an event from a playlist file, in the shell on a real display: the
// new-event chooser, the M3U8 sheet it opens, the real file panel, and the new event open
// in its workspace with the file's entries as its requests.
#include "app/DetailView.h"
#include "app/NewEventOptionsSheet.h"
#include "app/OptionButton.h"
#include "app/SignedInLayout.h"
#include "imports/ImportM3U8Sheet.h"
#include "imports/NewEventFormView.h"
#include "imports/NewEventImportViewModel.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Look.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/imports/fixtures/SheetFixture.h"
#include "tests/support/DevStack.h"
#include "tests/support/FileDialogDriver.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/EventHeaderView.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The signed-in window's layout over the shell's state on the stack, its screens reading
// playlists from the music services stand-in, in a home with no music folder (its first-run
// setup skipped, as the DJ may).
struct ShellOverStack {
    ShellOverStack() : shell(ShellFixture::Options{devstack::functionsHost(), &sources}) {
        // The sign-in happens on the shell before the signed-in layout is built over its state,
        // preferences and scanner.
        shell.signInApple();
        layout = std::make_unique<SignedInLayout>(*shell.state, *shell.appleAuth, *shell.preferences,
                                                  *shell.scanner, shell.subsystems->screens);
        layout->resize(1100, 760);
        layout->show();
        // The checks below click and type into a window that is really on screen, so the test
        // waits until the window is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(layout.get()));
        // The first-run setup sheet is given up to two seconds to appear; if it does, rejecting it
        // skips setup as a DJ may, and if it never shows, construction simply goes on.
        if (waitUntil([&] { return layout->setupSheet() != nullptr; }, 2s))
            qobject_cast<QDialog*>(layout->setupSheet())->reject();
    }

    MusicStandIn standIn;
    QNetworkAccessManager network;
    PlaylistSources sources{network, standIn.config()};
    ShellFixture shell;
    // A second client on the stack, used to read the stored event back independently of the
    // shell's own state.
    std::shared_ptr<firestore::Client> owner = stackOwnerClient();
    std::unique_ptr<SignedInLayout> layout;
};

} // namespace

// Each of the state's three flags presents its own sheet, made afresh; Cancel closes it
// and sets the flag back.
TEST(NewEventFromChooser, FlagsPresentTheirSheets) {
    ShellOverStack over;
    MacAppState& state = *over.shell.state;
    SignedInLayout& layout = *over.layout;
    // One row per flag: how to set and read the flag, how to find the sheet it presents, and the
    // title that sheet must show.
    const struct {
        const char* name;
        std::function<void(bool)> setFlag;
        std::function<bool()> flag;
        std::function<QWidget*()> sheet;
        QString title;
    } cases[] = {
        {"Apple Music", [&](bool v) { state.setShowImportPlaylist(v); },
         [&] { return state.showImportPlaylist(); }, [&] { return layout.importPlaylistSheet(); },
         u"New Event from Apple Music"_s},
        {"Spotify", [&](bool v) { state.setShowImportSpotifyPlaylist(v); },
         [&] { return state.showImportSpotifyPlaylist(); }, [&] { return layout.importSpotifySheet(); },
         u"New Event from Spotify"_s},
        {"M3U8", [&](bool v) { state.setShowImportM3U8(v); }, [&] { return state.showImportM3U8(); },
         [&] { return layout.importM3U8Sheet(); }, u"New Event from M3U8 Playlist"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each flag is presented twice, so the second round shows that the sheet is rebuilt: the
        // name typed before Cancel in the first round must be gone in the second.
        for (int presentation = 0; presentation < 2; ++presentation) {
            c.setFlag(true);
            ASSERT_TRUE(waitUntil([&] { return c.sheet() != nullptr; }, 5s));
            // The layout returns each sheet as a plain widget; casting to the common sheet type
            // gives the title, model and Cancel button, and a failed cast stops this case.
            auto* sheet = qobject_cast<PlaylistImportSheet*>(c.sheet());
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->titleLabel()->text(), c.title);
            EXPECT_FALSE(sheet->model().playlistData().has_value()) << "a fresh sheet every time";
            EXPECT_TRUE(sheet->newEventModel()->eventName().isEmpty());
            // This name is left in the model on purpose, so that a reused sheet would show up as a
            // non-empty name on the next presentation.
            sheet->newEventModel()->setEventName(u"left behind"_s);
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return c.sheet() == nullptr; }, 5s));
            // Cancel both closes the sheet and sets its flag back, so the flag can be set to true
            // again for the next round.
            EXPECT_FALSE(c.flag());
        }
    }
}

// From the chooser to the workspace: the M3U8 sheet, the real panel, the new event open
// with the file's entries as its requests.
TEST(NewEventFromChooser, M3U8FilePickedInThePanelBecomesAnEventWithItsRequests) {
    // The real file panel is driven through xdotool, which needs an X display such as the one
    // under xvfb.
    ASSERT_EQ(QApplication::platformName(), u"xcb"_s) << "needs a display (run-under-xvfb.sh)";
    style::applyDarkAppearance(*qApp);
    ShellOverStack over;
    SignedInLayout& layout = *over.layout;
    MacAppState& state = *over.shell.state;
    QTemporaryDir dir;
    // The playlist's file name, without its extension, is what the sheet is expected to propose as
    // the event name.
    const QString path = dir.filePath(u"Friday Rooftop.m3u8"_s);
    // Three entries, which the workspace must later show as three requests titled Song 1 to Song
    // 3.
    ASSERT_TRUE(writeM3U8(path, 3));

    state.setShowNewEventOptions(true);
    ASSERT_TRUE(waitUntil([&] { return layout.newEventOptionsSheet() != nullptr; }));
    auto* chooser = qobject_cast<NewEventOptionsSheet*>(layout.newEventOptionsSheet());
    ASSERT_NE(chooser, nullptr);
    OptionButton* fromFile = nullptr;
    // The loop keeps the last option with this title, and leaves the pointer null when no option
    // matches.
    for (OptionButton* option : chooser->options())
        fromFile = option->title() == u"From M3U8 Playlist File"_s ? option : fromFile;
    ASSERT_NE(fromFile, nullptr);
    fromFile->click();
    ASSERT_TRUE(waitUntil([&] { return layout.importM3U8Sheet() != nullptr; }));
    // Choosing an option closes the chooser once the M3U8 sheet is up, so only one sheet is shown
    // at a time.
    EXPECT_EQ(layout.newEventOptionsSheet(), nullptr);
    auto* sheet = qobject_cast<ImportM3U8Sheet*>(layout.importM3U8Sheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    QString panelTitle;
    // The handler is registered before the click that opens the panel, so it is ready when the
    // panel appears; it types the full path and confirms with Return.
    whenFileDialogOpens([&](QFileDialog& dialog) {
        panelTitle = dialog.windowTitle();
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, path});
        xdotool({u"key"_s, u"Return"_s});
    });
    QTest::mouseClick(sheet->chooseButton(), Qt::LeftButton);
    // The long wait covers xdotool typing the path at ten milliseconds per character, followed by
    // the file being read.
    ASSERT_TRUE(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 30s));
    EXPECT_EQ(panelTitle, u"Select M3U8 Playlist File"_s);
    EXPECT_EQ(sheet->eventForm()->nameField()->text(), u"Friday Rooftop"_s);
    QComboBox* type = sheet->eventForm()->typePicker();
    // The type is chosen by its visible text; findText returns -1 when the text is missing, which
    // would leave the picker with no selection.
    type->setCurrentIndex(type->findText(u"Private Party"_s));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);

    // If the sheet does not close, the message in its error label is printed with the failure.
    ASSERT_TRUE(waitUntil([&] { return layout.importM3U8Sheet() == nullptr; }, 30s))
        << sheet->errorLabel()->text().toStdString();
    EXPECT_FALSE(state.showImportM3U8()) << "the sheet that closed itself set its flag back";
    ASSERT_TRUE(state.selectedEvent().has_value());
    const Event made = *state.selectedEvent();
    EXPECT_EQ(made.name, u"Friday Rooftop"_s);
    EXPECT_EQ(state.sidebarSelection(), std::optional(SidebarItem::event(made.id)));
    // The detail content is fetched again on every call, because the workspace widget can be
    // replaced while the new event loads.
    const auto workspace = [&] { return qobject_cast<EventDetailView*>(layout.detail()->content()); };
    // The wait ends only when the workspace shows the new event and all three matches have
    // arrived.
    ASSERT_TRUE(waitUntil(
        [&] {
            return workspace() && workspace()->event().id == made.id &&
                   workspace()->viewModel()->songMatches().size() == 3;
        },
        20s));
    const QList<SongMatch> matches = workspace()->viewModel()->songMatches();
    QStringList titles;
    for (const SongMatch& match : matches) {
        titles.append(match.request.title);
        EXPECT_EQ(match.request.notes, u"Imported from M3U8 playlist"_s);
        EXPECT_EQ(match.request.artworkURL, std::nullopt);
    }
    // The order of the matches is not part of the check, so the titles are sorted before they are
    // compared.
    titles.sort();
    EXPECT_EQ(titles, QStringList({u"Song 1"_s, u"Song 2"_s, u"Song 3"_s}));
    EXPECT_EQ(workspace()->header()->requestCountLabel()->text(), u"3 requests"_s);
    // The stored record is read with the owner client to confirm the chosen type and that
    // clean-only stayed off by default.
    const std::optional<StoredEvent> stored = storedEventOf(*over.owner, made.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->eventType, u"Private Party"_s);
    EXPECT_FALSE(stored->cleanOnly);
}
