/*
 * Takes two pictures of the full MainWindow, menus included. The first block builds its own
 * AppleAuth over a private runtime dir and a listening instance channel, with a browser callback
 * that only reports success, so clicking sign-in leaves the window waiting. The picture is taken
 * and the sign-in cancelled before the block's objects are destroyed. The second part writes 300
 * WAV files under the fixture's home, then rebuilds preferences, scanner and screens in that order
 * so a first run adopts the folder, and a progress handler grabs the setup sheet partway through
 * the scan.
 */
#include "AudioFixtures.h"
#include "app/MainWindow.h"
#include "app/SignInRequiredView.h"
#include "app/SignedInLayout.h"
#include "appstate/AppleAuth.h"
#include "library/setup/SetupView.h"
#include "platform/websession/InstanceChannel.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/app/screenshots/Pictures.h"
#include "tests/support/Screenshots.h"
#include "tests/support/SessionFixtures.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace velmor::test {

namespace {

// Builds the window's dependencies from a fixture but with the AppleAuth passed in, so the first
// picture can use its own instance while the second uses the fixture's. The site address is fixed
// rather than taken from the stack.
MainWindowView::Dependencies windowOver(ShellFixture& f, AppleAuth& appleAuth) {
    return {*f.state,
            appleAuth,
            *f.preferences,
            *f.scanner,
            f.subsystems->screens,
            QUrl(u"https://velmor.app"_s)};
}

} // namespace

// The whole window with its menus: signing in while the browser has the Apple sign-in page
// (Cancel offered), then a first run that found a music folder at home, scanning it.
void sessionPictures(const QDir& out) {
    {
        PrivateRuntimeDir runtime;
        websession::InstanceChannel channel;
        require(channel.listen(), "the sign-in's channel did not open");
        ShellFixture f;
        const config::ServiceConfig c = stackConfig(u"unused"_s);
        AppleAuth::Services services;
        services.auth = f.authFixture.auth.get();
        services.channel = &channel;
        // No page is loaded and no callback ever comes back, which keeps isSigningIn true for the
        // picture.
        services.browser = [](const QUrl&) { return true; }; // a browser that shows the page
        AppleAuth appleAuth({c.appleServicesId, c.appleAuthorizeUrl, c.signInCallbackUrl, c.urlScheme,
                             c.signInRedirectDomain},
                            std::move(services));
        MainWindow window(windowOver(f, appleAuth));
        window.setWindowTitle(u"Velmor DJ Host"_s);
        window.resize(1200, 800);
        window.show();
        SignInRequiredView* screen = window.view()->signInScreen();
        require(screen != nullptr, "the sign-in screen did not show");
        QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
        require(waitUntil([&] { return screen->isSigningIn(); }), "the sign-in did not start");
        QTest::qWait(300);
        saveScreenshot(grabWidget(&window), out, u"sign-in-waiting.png"_s);
        // Cancelled at the end of the scope, while the window and the channel are still alive.
        appleAuth.cancelSignIn();
    }

    ShellFixture f;
    const QString music = f.home.filePath(u"home/Music/DJ Music"_s);
    QDir().mkpath(music);
    // There are 300 files, with artist number i mod 40, so the scan lasts long enough for the
    // 130-file picture below.
    for (int i = 1; i <= 300; ++i) {
        require(
            fixtures::writeAudio(QFile::encodeName(music + u"/Track %1 - Artist %2.wav"_s.arg(i).arg(i % 40)),
                                 fixtures::AudioKind::wav),
            "an audio file could not be written");
    }
    // A first run: no folder list was ever stored, so the well-known folders are adopted.
    f.scanner.reset();
    // Built over the fixture's home subfolder with no stored folder list, so it adopts the Music
    // folder written above. The old scanner is reset first because it was built over the
    // preferences being replaced.
    f.preferences = std::make_unique<UserPreferences>(*f.libraryDefaults, f.home.filePath(u"home"_s));
    require(waitUntil([&] { return !f.preferences->musicDirectories().isEmpty(); }),
            "the music folder at home was not adopted");
    f.scanner =
        std::make_unique<MusicLibraryScanner>(*f.preferences, *f.libraryDefaults, f.home.filePath(u"app"_s));
    // The screens stand on the scanner too: rebuilt over the new one.
    f.subsystems = std::make_unique<ScreensFixture>(*f.state, *f.scanner, *f.libraryDefaults,
                                                    f.home.filePath(u"app"_s), ScreensFixture::Options{});
    f.signInApple();
    MainWindow* shown = nullptr;
    bool shotScanning = false;
    // The scanner is the context object, so the handler is dropped with it. Shown stays null until
    // the window is up, so progress reported before then is ignored.
    QObject::connect(f.scanner.get(), &MusicLibraryScanner::scanProgressChanged, f.scanner.get(),
                     [&](const ScanProgress& progress) {
                         QWidget* sheet = shown ? shown->view()->signedInLayout()->setupSheet() : nullptr;
                         // Only the first report at or past 130 files takes the picture; the flag
                         // blocks the rest.
                         if (!shotScanning && sheet && progress.filesScanned >= 130) {
                             shotScanning = true;
                             saveScreenshot(sheetOverWindow(shown, sheet), out,
                                            u"setup-first-run-scan.png"_s);
                         }
                     });
    MainWindow window(windowOver(f, *f.appleAuth));
    window.setWindowTitle(u"Velmor DJ Host"_s);
    window.resize(1200, 800);
    window.show();
    shown = &window;
    require(window.view()->signedInLayout() != nullptr, "the window did not open signed in");
    // The cache appears only when the scan finishes; sixty seconds allows for the 300 files.
    require(waitUntil([&] { return f.scanner->cache() != nullptr; }, std::chrono::seconds(60)),
            "the first-run scan did not complete");
    // This fails when progress never reached 130 files while the setup sheet was showing.
    require(shotScanning, "the scan ran past the picture of its progress");
}

} // namespace velmor::test
