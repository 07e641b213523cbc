// The way a DJ makes an event from a playlist file, in the shell on a real display: the
// new-event chooser, the M3U8 sheet it opens, the real file panel, and the new event open
// in its workspace with the file's entries as its requests.
#include "app/DetailView.h"
#include "app/NewEventOptionsSheet.h"
#include "app/OptionButton.h"
#include "app/SignedInLayout.h"
#include "appstate/AppleAuth.h"
#include "imports/ImportM3U8Sheet.h"
#include "imports/NewEventFormView.h"
#include "imports/NewEventImportViewModel.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/settings/UserDefaults.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Look.h"
#include "tests/imports/fixtures/SheetFixture.h"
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
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

TEST(NewEventFromChooser, M3U8FilePickedInThePanelBecomesAnEventWithItsRequests) {
    ASSERT_EQ(QApplication::platformName(), u"xcb"_s) << "needs a display (run-under-xvfb.sh)";
    style::applyDarkAppearance(*qApp);
    NewEventSheetFixture f;
    MacAppState& state = f.stack.state();
    QTemporaryDir home;
    settings::UserDefaults defaults(home.filePath(u"defaults.json"_s));
    UserPreferences preferences(defaults, home.path());
    MusicLibraryScanner scanner(preferences, defaults, home.filePath(u"app"_s));
    AppleAuth appleAuth(AppleAuth::Settings{}, AppleAuth::Services{&f.stack.auth()});
    const QString path = home.filePath(u"Friday Rooftop.m3u8"_s);
    ASSERT_TRUE(writeM3U8(path, 3));

    SignedInLayout layout(state, appleAuth, preferences, scanner, nullptr, &f.sources);
    layout.resize(1100, 760);
    layout.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
    // No music folder here: the first-run setup opens over the window; the DJ skips it.
    if (waitUntil([&] { return layout.setupSheet() != nullptr; }, 2000))
        qobject_cast<QDialog*>(layout.setupSheet())->reject();

    state.setShowNewEventOptions(true);
    ASSERT_TRUE(waitUntil([&] { return layout.newEventOptionsSheet() != nullptr; }));
    auto* chooser = qobject_cast<NewEventOptionsSheet*>(layout.newEventOptionsSheet());
    ASSERT_NE(chooser, nullptr);
    OptionButton* fromFile = nullptr;
    for (OptionButton* option : chooser->options())
        fromFile = option->title() == u"From M3U8 Playlist File"_s ? option : fromFile;
    ASSERT_NE(fromFile, nullptr);
    fromFile->click();
    ASSERT_TRUE(waitUntil([&] { return layout.importM3U8Sheet() != nullptr; }));
    EXPECT_EQ(layout.newEventOptionsSheet(), nullptr);
    auto* sheet = qobject_cast<ImportM3U8Sheet*>(layout.importM3U8Sheet());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    QString panelTitle;
    whenFileDialogOpens([&](QFileDialog& dialog) {
        panelTitle = dialog.windowTitle();
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, path});
        xdotool({u"key"_s, u"Return"_s});
    });
    QTest::mouseClick(sheet->chooseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().playlistData().has_value(); }, 30000));
    EXPECT_EQ(panelTitle, u"Select M3U8 Playlist File"_s);
    EXPECT_EQ(sheet->eventForm()->nameField()->text(), u"Friday Rooftop"_s);
    QComboBox* type = sheet->eventForm()->typePicker();
    type->setCurrentIndex(type->findText(u"Private Party"_s));
    QTest::mouseClick(sheet->importButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return layout.importM3U8Sheet() == nullptr; }, 30000))
        << sheet->errorLabel()->text().toStdString();
    EXPECT_FALSE(state.showImportM3U8()) << "the sheet that closed itself set its flag back";
    ASSERT_TRUE(state.selectedEvent().has_value());
    const Event made = *state.selectedEvent();
    EXPECT_EQ(made.name, u"Friday Rooftop"_s);
    EXPECT_EQ(state.sidebarSelection(), std::optional(SidebarItem::event(made.id)));
    const auto workspace = [&] { return qobject_cast<EventDetailView*>(layout.detail()->content()); };
    ASSERT_TRUE(waitUntil(
        [&] {
            return workspace() && workspace()->event().id == made.id &&
                   workspace()->viewModel()->songMatches().size() == 3;
        },
        20000));
    const QList<SongMatch> matches = workspace()->viewModel()->songMatches();
    QStringList titles;
    for (const SongMatch& match : matches) {
        titles.append(match.request.title);
        EXPECT_EQ(match.request.notes, u"Imported from M3U8 playlist"_s);
        EXPECT_EQ(match.request.artworkURL, std::nullopt);
    }
    titles.sort();
    EXPECT_EQ(titles, QStringList({u"Song 1"_s, u"Song 2"_s, u"Song 3"_s}));
    EXPECT_EQ(workspace()->header()->requestCountLabel()->text(), u"3 requests"_s);
    const std::optional<StoredEvent> stored = f.stack.storedEvent(made.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->eventType, u"Private Party"_s);
    EXPECT_FALSE(stored->cleanOnly);
}
