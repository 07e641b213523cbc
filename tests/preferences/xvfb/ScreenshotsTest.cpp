/*
 * Drives the real main window through a signed-in session and saves PNG pictures of the update
 * banner, the release-notes sheet and each of the three preferences pages. The steps must run in
 * this order. The style and fixture come first. Then a scanned library and a sign-in, so the
 * window opens on its signed-in layout. Then the update check that raises the banner. Only after
 * that do the sidebar changes that bring each view forward. The whole test is skipped when no
 * screenshot directory is set.
 */
#include "tests/support/Screenshots.h"

#include "app/MainWindowView.h"
#include "app/SignedInLayout.h"
#include "platform/style/Look.h"
#include "preferences/PreferencesView.h"
#include "preferences/ReleaseNotesSheet.h"
#include "preferences/UpdateBannerView.h"
#include "tests/preferences/fixtures/PreferencesFixture.h"
#include "tests/support/DevStack.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// Pictures of the preferences' three pages, the update banner and the release notes, in
// the main window as the DJ sees them on the local stack (run on demand).
TEST(Screenshots, PreferencesAndUpdates) {
    // With no screenshot directory there is nowhere to save, so the test is skipped rather than
    // failed.
    if (screenshotsDir().isEmpty())
        GTEST_SKIP() << "VELMOR_SCREENSHOTS_DIR is not set";
    // The dark appearance is applied before any widget is built, so the window in every picture is
    // created with it.
    style::applyDarkAppearance(*static_cast<QApplication*>(QCoreApplication::instance()));
    PreferencesFixture f(true);

    // A library of two crates, scanned, so the window opens on its events.
    const QString music = QDir::homePath() + u"/Music"_s;
    f.library.preferences->addDirectory(
        f.library.musicFolder(music + u"/Wedding Crate"_s, 24, u"First Dance"_s));
    f.library.preferences->addDirectory(
        f.library.musicFolder(music + u"/Club Classics"_s, 18, u"Floor Filler"_s));
    // run waits for the scan of both folders to finish, so the library holds its tracks before the
    // window exists.
    run(f.library.scanner->scanLibraries({music + u"/Wedding Crate"_s, music + u"/Club Classics"_s}));

    // One Apple ID for every run: the e-mail address belongs to a single account.
    run(f.authFixture.auth->signIn(
        {devstack::unsignedAppleIdToken(u"screenshots-dj"_s, {}, u"maya.rivera@example.test"_s), {}}));
    // Sign-in finishes asynchronously. waitUntil polls the shared state, and the test stops here
    // if it never reports signed in.
    ASSERT_TRUE(waitUntil([&] { return f.state->isSignedIn(); }));
    // Events belong to the account, so later runs find the ones made earlier. Only when none
    // arrive within two seconds are three sample events created, so the events list is never empty
    // in the pictures.
    if (!waitUntil([&] { return !f.state->myEvents().isEmpty(); }, std::chrono::seconds(2))) {
        for (const auto& [name, type] :
             {std::pair<QString, QString>{u"Sarah & Tom's Wedding"_s, u"Wedding"_s},
              {u"Acme Corp Winter Gala"_s, u"Corporate Event"_s},
              {u"Maya's 30th Birthday"_s, u"Private Party"_s}})
            run(f.state->createEvent(name, false, type));
    }

    MainWindowView window(MainWindowView::Dependencies{*f.state, *f.appleAuth, *f.library.preferences,
                                                       *f.library.scanner, *f.screens,
                                                       f.services->environment().siteUrl});
    window.setWindowTitle(u"Velmor DJ Host"_s);
    window.resize(1200, 860);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.signedInLayout() != nullptr; }));
    // This wait is deliberately not asserted: the pictures are still taken if fewer than three
    // events show up within five seconds.
    waitUntil([&] { return f.state->myEvents().size() >= 3; }, std::chrono::seconds(5));

    // The local stack's site offers a newer release: the banner comes up.
    run(f.services->updateService().checkForUpdates(false));
    // On failure the message carries the update service's check error, or "no error" when it
    // recorded none.
    ASSERT_TRUE(f.services->updateService().updateAvailable())
        << f.services->updateService().checkError().value_or(u"no error"_s).toStdString();
    // Selecting all events puts the page that hosts the banner on screen. The short waits let
    // layout and painting settle before each grab.
    f.state->setSidebarSelection(SidebarItem::allEvents());
    QTest::qWait(300);
    auto* banner = window.findChild<UpdateBannerView*>();
    ASSERT_TRUE(banner && banner->isVisible());
    saveScreenshot(grabWidget(&window), u"update-banner.png"_s);

    // Turning release notes on must create the sheet. sheetOverWindow then produces one picture
    // holding both the sheet and the window.
    banner->setShowReleaseNotes(true);
    ASSERT_TRUE(banner->releaseNotesSheet());
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, banner->releaseNotesSheet()), u"release-notes.png"_s);
    // Notes are hidden again so the sheet does not appear in the preferences pictures.
    banner->setShowReleaseNotes(false);

    f.state->setSidebarSelection(SidebarItem::settings());
    QTest::qWait(200);
    auto* view = window.findChild<PreferencesView*>();
    ASSERT_TRUE(view);
    // File names are picked by tab index, so their order must match the view's tabs: 0 music
    // library, 1 account, 2 about.
    const char* names[] = {"preferences-music-library.png", "preferences-account.png",
                           "preferences-about.png"};
    for (int tab = 0; tab < 3; ++tab) {
        view->setSelectedTab(tab);
        QTest::qWait(300);
        saveScreenshot(grabWidget(&window), QString::fromUtf8(names[tab]));
    }
}
