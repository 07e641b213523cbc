#include "AudioFixtures.h"
#include "app/Alert.h"
#include "app/AllEventsView.h"
#include "app/DetailView.h"
#include "app/MainWindowView.h"
#include "app/SidebarView.h"
#include "app/SignInRequiredView.h"
#include "app/SignedInLayout.h"
#include "library/setup/FirstRunSetup.h"
#include "library/setup/SetupCompleteView.h"
#include "library/setup/SetupView.h"
#include "platform/style/ContentUnavailableView.h"
#include "tests/app/fixtures/ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

std::unique_ptr<MainWindowView> makeWindow(ShellFixture& f, WindowList windows = applicationWindows()) {
    auto view = std::make_unique<MainWindowView>(MainWindowView::Dependencies{
        *f.state, *f.appleAuth, *f.preferences, *f.scanner, f.subsystems->screens,
        QUrl(u"https://velmor.example"_s), std::move(windows)});
    view->resize(1100, 700);
    view->show();
    return view;
}

} // namespace

// The setup opens only with no folder, no cache and no scan; any one of them keeps it closed.
TEST(FirstRun, NeededOnlyWhenAllThreeHold) {
    for (int mask = 0; mask < 8; ++mask) {
        const bool folders = mask & 1, cache = mask & 2, scanning = mask & 4;
        EXPECT_EQ(firstRunSetupNeeded(folders, cache, scanning), mask == 0) << mask;
    }
}

// Signed out: the sign-in screen (never under 900 × 600); signing in swaps in the layout and opens the setup.
TEST(MainWindow, SignInSwapsFaceAndOpensSetup) {
    ShellFixture f;
    f.state->setShowCreateEvent(true); // the menu command while signed out
    auto window = makeWindow(f);
    ASSERT_NE(window->signInScreen(), nullptr);
    EXPECT_EQ(window->signedInLayout(), nullptr);
    EXPECT_GE(window->signInScreen()->minimumSize().width(), 900);
    EXPECT_GE(window->signInScreen()->minimumSize().height(), 600);

    f.signInApple();
    ASSERT_TRUE(waitUntil([&] { return window->signedInLayout() != nullptr; }));
    SignedInLayout* layout = window->signedInLayout();
    ASSERT_TRUE(waitUntil([&] { return layout->setupSheet() != nullptr; }));
    EXPECT_TRUE(layout->showSetup());
    EXPECT_NE(layout->createEventSheet(), nullptr) << "a flag set while signed out opens its sheet now";
    EXPECT_TRUE(window->hasActivated());
}

// A folder with its library present when the layout comes on screen keeps the setup closed;
// later changes open nothing.
TEST(MainWindow, SetupStaysClosedWithAScannedFolder) {
    ShellFixture f;
    QDir(f.home.path()).mkpath(u"Music Folder"_s);
    f.preferences->addDirectory(QUrl::fromLocalFile(f.home.filePath(u"Music Folder"_s)));
    ASSERT_FALSE(f.preferences->musicDirectories().isEmpty());
    run(f.scanner->scanLibrary(f.home.filePath(u"Music Folder"_s)));
    ASSERT_TRUE(f.scanner->cache());
    f.signInApple();
    auto window = makeWindow(f);
    ASSERT_NE(window->signedInLayout(), nullptr);
    QTest::qWait(100);
    EXPECT_EQ(window->signedInLayout()->setupSheet(), nullptr);
    f.preferences->removeDirectory(f.preferences->musicDirectories().first());
    QTest::qWait(100);
    EXPECT_EQ(window->signedInLayout()->setupSheet(), nullptr)
        << "the test runs only when the layout appears";
}

// A first run that adopts a well-known music folder does not skip the scan: the setup opens on
// the scan of that folder and ends with the library read, as if the DJ had chosen it.
TEST(MainWindow, FirstRunScansAnAutoDetectedFolder) {
    ShellFixture f;
    const QString music = f.home.filePath(u"home/Music/DJ Music"_s);
    QDir().mkpath(music);
    using fixtures::AudioKind;
    ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(music + u"/Ünïcødé Dance.mp3"_s), AudioKind::mp3));
    ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(music + u"/Closer.flac"_s), AudioKind::flac));
    // A first run: no folder list was ever stored, so the well-known folders are adopted.
    f.scanner.reset();
    f.preferences = std::make_unique<UserPreferences>(*f.libraryDefaults, f.home.filePath(u"home"_s));
    ASSERT_TRUE(waitUntil([&] { return !f.preferences->musicDirectories().isEmpty(); }));
    f.scanner =
        std::make_unique<MusicLibraryScanner>(*f.preferences, *f.libraryDefaults, f.home.filePath(u"app"_s));
    ASSERT_FALSE(f.scanner->cache());

    f.signInApple();
    auto window = makeWindow(f);
    ASSERT_NE(window->signedInLayout(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->signedInLayout()->setupSheet() != nullptr; }));
    auto* setup = qobject_cast<SetupView*>(window->signedInLayout()->setupSheet());
    ASSERT_NE(setup, nullptr);
    EXPECT_NE(setup->step(), SetupView::Step::selectDirectory) << "the folder is known: no chooser";
    EXPECT_FALSE(setup->selectedDirectory()) << "the DJ chose nothing: the known folders are scanned";
    ASSERT_TRUE(waitUntil([&] { return setup->step() == SetupView::Step::complete; }));
    ASSERT_TRUE(f.scanner->cache());
    EXPECT_EQ(f.scanner->cache()->libraryPath, music);
    EXPECT_EQ(f.scanner->cache()->totalFiles, 2);
    EXPECT_EQ(setup->completeView()->countLine()->text(), u"Found 2 tracks in your library"_s);
    EXPECT_EQ(f.preferences->musicDirectories(), QList<QUrl>{QUrl::fromLocalFile(music)});
}

// Folders the DJ already has, with no library made from them: the setup scans every one of
// them into one library and leaves them as they are. A folder gone (its drive not plugged
// in) does not hold the DJ: the completion step names it under the count of the others, or
// in the count's place when none can be read, and "Get Started" leads to the window.
TEST(MainWindow, SetupScansEveryKnownFolderAndNamesThoseItCannotRead) {
    for (const QList<bool>& plugged : {QList{true, true}, QList{false, true}, QList{false, false}}) {
        SCOPED_TRACE(testing::Message() << "plugged: " << plugged.at(0) << ", " << plugged.at(1));
        ShellFixture f;
        // Each folder on a drive of its own.
        const QStringList drives{u"Drive"_s, u"Stick"_s};
        const QStringList folders{f.home.filePath(u"Drive/Sets"_s), f.home.filePath(u"Stick/Crätes Øne"_s)};
        QList<QUrl> known;
        QStringList files, failures;
        using fixtures::AudioKind;
        for (qsizetype i = 0; i < folders.size(); ++i) {
            const QString& folder = folders.at(i);
            QDir().mkpath(folder);
            for (const auto& [name, kind] : {std::pair{u"/Opener.mp3"_s, AudioKind::mp3},
                                             std::pair{u"/Closer.flac"_s, AudioKind::flac}}) {
                ASSERT_TRUE(fixtures::writeAudio(QFile::encodeName(folder + name), kind));
                if (plugged.at(i))
                    files.append(folder + name);
            }
            f.preferences->addDirectory(QUrl::fromLocalFile(folder));
            known.append(QUrl::fromLocalFile(folder));
            if (!plugged.at(i))
                failures.append(u"Failed to access directory: "_s + folder);
        }
        ASSERT_EQ(f.preferences->musicDirectories(), known);
        for (qsizetype i = 0; i < drives.size(); ++i) {
            if (!plugged.at(i)) {
                ASSERT_TRUE(QDir(f.home.path()).rename(drives.at(i), u"Unplugged "_s + drives.at(i)));
            }
        }

        f.signInApple();
        auto window = makeWindow(f);
        SignedInLayout* layout = window->signedInLayout();
        ASSERT_NE(layout, nullptr);
        ASSERT_TRUE(waitUntil([&] { return layout->setupSheet() != nullptr; }));
        auto* setup = qobject_cast<SetupView*>(layout->setupSheet());
        ASSERT_NE(setup, nullptr);
        ASSERT_TRUE(waitUntil([&] { return setup->step() == SetupView::Step::complete; }))
            << "the sheet ended on step " << static_cast<int>(setup->step());
        SetupCompleteView* complete = setup->completeView();
        if (!files.isEmpty()) {
            ASSERT_TRUE(f.scanner->cache());
            QStringList scanned;
            for (const MusicLibraryFile& file : f.scanner->cache()->files)
                scanned.append(file.filePath);
            scanned.sort();
            files.sort();
            EXPECT_EQ(scanned.join(u'\n').toStdString(), files.join(u'\n').toStdString())
                << "the files of every folder that could be read";
            EXPECT_FALSE(complete->countLine()->isHidden());
            EXPECT_EQ(complete->countLine()->text().toStdString(),
                      "Found " + std::to_string(files.size()) + " tracks in your library");
        } else {
            EXPECT_FALSE(f.scanner->cache());
            EXPECT_TRUE(complete->countLine()->isHidden());
        }
        EXPECT_EQ(complete->errorLine()->isHidden(), failures.isEmpty());
        EXPECT_EQ(complete->errorLine()->text().toStdString(), failures.join(u'\n').toStdString());
        // The sheet grows to fit: every part of the step whole and within it.
        const QRect sheet = setup->rect();
        for (QWidget* part : complete->findChildren<QWidget*>()) {
            if (!part->isVisible())
                continue;
            const std::string name = part->metaObject()->className();
            EXPECT_TRUE(sheet.contains(QRect(part->mapTo(setup, QPoint(0, 0)), part->size()))) << name;
            EXPECT_GE(part->height(),
                      std::max(part->minimumSizeHint().height(), part->heightForWidth(part->width())))
                << name;
        }
        QTest::mouseClick(complete->continueButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return layout->setupSheet() == nullptr; }));
        EXPECT_FALSE(layout->showSetup());
        EXPECT_EQ(f.preferences->musicDirectories(), known) << "none added, none removed";
    }
}

// The "Error" alert opens on a change of the message only; "OK" clears it, so the same text opens it again.
TEST(MainWindow, ErrorAlertFollowsChangesOnly) {
    ShellFixture f;
    f.state->setErrorMessage(u"set while signed out"_s);
    f.signInApple();
    auto window = makeWindow(f);
    SignedInLayout* layout = window->signedInLayout();
    ASSERT_NE(layout, nullptr);
    QTest::qWait(50);
    EXPECT_FALSE(layout->showError()) << "a message already present stays silent";

    f.state->setErrorMessage(u"Failed to create event: <b>boom</b>"_s);
    ASSERT_TRUE(layout->showError());
    ASSERT_NE(layout->errorAlert(), nullptr);
    EXPECT_EQ(layout->errorAlert()->windowTitle(), u"Error"_s);
    EXPECT_EQ(layout->errorAlert()->message(), u"Failed to create event: <b>boom</b>"_s);

    f.state->setErrorMessage(u"second"_s);
    EXPECT_TRUE(layout->showError()) << "a new text keeps the alert open";
    EXPECT_EQ(layout->errorAlert()->message(), u"second"_s);

    layout->errorAlert()->okButton()->click();
    EXPECT_FALSE(layout->showError());
    EXPECT_EQ(f.state->errorMessage(), std::nullopt);

    f.state->setErrorMessage(u"second"_s);
    EXPECT_TRUE(layout->showError()) << "the same text again opens it again";
    f.state->setErrorMessage(std::nullopt);
    EXPECT_FALSE(layout->showError()) << "cleared elsewhere closes it";
}

// The activation on first appearance runs once and, with no window, only logs its warning.
TEST(MainWindow, ActivationOnAppearOnceWithEmptyWindowList) {
    ShellFixture f;
    StdoutCapture capture;
    auto window = makeWindow(f, [] { return QList<QWindow*>{}; });
    QTest::qWait(50);
    window->hide();
    window->show();
    QTest::qWait(50);
    EXPECT_EQ(capture.text().count(u"⚠️ No window found when the main content appeared"_s), 1);
}

// The detail pane follows the selection: grid, event (not found until the list holds it), welcome
// placeholder.
TEST(MainWindow, DetailPaneFollowsSelection) {
    ShellFixture f;
    f.signInApple();
    auto window = makeWindow(f);
    DetailView* detail = window->signedInLayout()->detail();
    auto* grid = qobject_cast<AllEventsView*>(detail->content());
    ASSERT_NE(grid, nullptr) << "starts on all events";
    EXPECT_TRUE(grid->showsPlaceholder());

    f.state->setSidebarSelection(SidebarItem::event(u"NOPE42"_s));
    auto* missing = qobject_cast<style::ContentUnavailableView*>(detail->content());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->title(), u"Event Not Found"_s);

    f.state->setSidebarSelection(std::nullopt);
    auto* welcome = qobject_cast<style::ContentUnavailableView*>(detail->content());
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->title(), u"Welcome to Velmor DJ Host"_s);
    EXPECT_TRUE(detail->accountMenuButton()->isVisible());
}
