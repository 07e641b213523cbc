/*
 * Saves five pictures of the main window over a PreferencesFixture: the update banner, the release
 * notes sheet over the window, then each of the preferences' three tabs. A scanned two-crate
 * library and a signed-in DJ come first, because the window shows its signed-in layout and events
 * only once both are in place. The update check runs before the sidebar moves to all events. Each
 * state change is followed by a short wait so the widgets repaint before the grab.
 */
#include "app/MainWindowView.h"
#include "app/SignedInLayout.h"
#include "preferences/PreferencesView.h"
#include "preferences/ReleaseNotesSheet.h"
#include "preferences/UpdateBannerView.h"
#include "tests/app/screenshots/Pictures.h"
#include "tests/preferences/fixtures/PreferencesFixture.h"
#include "tests/support/DevStack.h"
#include "tests/support/Screenshots.h"

#include <QTest>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace velmor::test {

// The preferences' three pages, the update banner and the release notes, in the main window
// as the DJ sees them on the local stack, whose site offers a newer release than the build.
void preferencesPictures(const QDir& out) {
    PreferencesFixture f(true);

    // A library of two crates, scanned, so the window opens on its events.
    const QString music = QDir::homePath() + u"/Music"_s;
    // Two folders of 24 and 18 fixture tracks are added to the preferences before the scan, so the
    // scanner is handed both paths.
    f.library.preferences->addDirectory(
        f.library.musicFolder(music + u"/Wedding Crate"_s, 24, u"First Dance"_s));
    f.library.preferences->addDirectory(
        f.library.musicFolder(music + u"/Club Classics"_s, 18, u"Floor Filler"_s));
    run(f.library.scanner->scanLibraries({music + u"/Wedding Crate"_s, music + u"/Club Classics"_s}));

    // One Apple ID for every run: the e-mail address belongs to a single account.
    run(f.authFixture.auth->signIn(
        {devstack::unsignedAppleIdToken(u"screenshots-dj"_s, {}, u"maya.rivera@example.test"_s), {}}));
    require(waitUntil([&] { return f.state->isSignedIn(); }), "the DJ was not signed in");
    // Events left from an earlier run on the same account are reused. Only when none arrive within
    // two seconds are the three events created.
    if (!waitUntil([&] { return !f.state->myEvents().isEmpty(); }, std::chrono::seconds(2))) {
        for (const auto& [name, type] :
             {std::pair<QString, QString>{u"Sarah & Tom's Wedding"_s, u"Wedding"_s},
              {u"Acme Corp Winter Gala"_s, u"Corporate Event"_s},
              {u"Maya's 30th Birthday"_s, u"Private Party"_s}})
            run(f.state->createEvent(name, false, type));
    }

    MainWindowView window(MainWindowView::Dependencies{*f.state, *f.appleAuth, *f.library.preferences,
                                                       *f.library.scanner, f.subsystems->screens,
                                                       f.services->environment().siteUrl});
    window.setWindowTitle(u"Velmor DJ Host"_s);
    window.resize(1200, 860);
    window.show();
    require(waitUntil([&] { return window.signedInLayout() != nullptr; }), "the window did not sign in");
    // This is not required: earlier runs may have left more than three events, and the pictures go
    // on after five seconds either way.
    waitUntil([&] { return f.state->myEvents().size() >= 3; }, std::chrono::seconds(5));

    run(f.services->updateService().checkForUpdates(false));
    // The check's error text is printed before the require below aborts, so a failed run shows why
    // no release was offered.
    if (!f.services->updateService().updateAvailable())
        std::fprintf(stderr, "screenshots: %s\n",
                     qPrintable(f.services->updateService().checkError().value_or(u"no error"_s)));
    require(f.services->updateService().updateAvailable(), "the stack's site offered no newer release");
    f.state->setSidebarSelection(SidebarItem::allEvents());
    QTest::qWait(300);
    // The banner is looked up among the window's children, since the window's view creates it
    // itself.
    auto* banner = window.findChild<UpdateBannerView*>();
    require(banner && banner->isVisible(), "the update banner did not show");
    saveScreenshot(grabWidget(&window), out, u"update-banner.png"_s);

    banner->setShowReleaseNotes(true);
    require(banner->releaseNotesSheet() != nullptr, "the release notes did not open");
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, banner->releaseNotesSheet()), out, u"release-notes.png"_s);
    // The sheet is closed before the settings are opened, so it does not cover the preference
    // pictures.
    banner->setShowReleaseNotes(false);

    f.state->setSidebarSelection(SidebarItem::settings());
    QTest::qWait(200);
    auto* view = window.findChild<PreferencesView*>();
    require(view != nullptr, "the preferences did not open");
    const char* names[] = {"preferences-music-library.png", "preferences-account.png",
                           "preferences-about.png"};
    // Tab indices 0 to 2 line up with the names array: music library, account, about.
    for (int tab = 0; tab < 3; ++tab) {
        view->setSelectedTab(tab);
        QTest::qWait(300);
        saveScreenshot(grabWidget(&window), out, QString::fromUtf8(names[tab]));
    }
}

} // namespace velmor::test
