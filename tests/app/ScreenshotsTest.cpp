/*
 * Builds the signed-in shell over a test stack, drives it through its main screens with the dark
 * appearance and saves a picture of each: the sign-in screen, the events grid with five events,
 * the new-event chooser and the create sheet over the window, and the three first-run setup steps.
 * Sheets are opened and closed by setting the state's show flags, and each is closed again so the
 * next picture shows one sheet at a time. The setup runs on a second fixture whose home has no
 * library yet, while the first fixture's library keeps the setup away from the window pictures.
 * The scanning picture is taken from inside the scanner's progress signal, so it shows the scan
 * while it is still running.
 */
#include "tests/support/Screenshots.h"

#include "AudioFixtures.h"
#include "app/CreateEventSheet.h"
#include "app/MainWindowView.h"
#include "app/SignedInLayout.h"
#include "library/setup/ScanningView.h"
#include "library/setup/SelectDirectoryView.h"
#include "library/setup/SetupCompleteView.h"
#include "library/setup/SetupView.h"
#include "platform/style/Look.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/DevStack.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// Pictures of every screen for the README (run on demand, under a display server).
TEST(Screenshots, EveryScreen) {
    if (screenshotsDir().isEmpty()) {
        GTEST_SKIP() << "VELMOR_SCREENSHOTS_DIR is not set";
    }
    // The widget test runs under a QApplication, so the core instance is cast to one to restyle it
    // before any window is made.
    style::applyDarkAppearance(*static_cast<QApplication*>(QCoreApplication::instance()));
    ShellFixture f;
    MainWindowView window(MainWindowView::Dependencies{*f.state, *f.appleAuth, *f.preferences, *f.scanner,
                                                       QUrl(u"https://velmor.app"_s)});
    window.setWindowTitle(u"Velmor DJ Host"_s);
    window.resize(1200, 780);
    window.show();
    // The short waits before each grab give the window time to lay out and paint, so the picture
    // is not blank or half drawn.
    QTest::qWait(300);
    saveScreenshot(grabWidget(&window), u"sign-in.png"_s);

    // A library already there, so the first-run setup stays closed for the window pictures.
    QDir(f.home.path()).mkpath(u"home/Music"_s);
    // Done before signInApple, so the signed-in layout is built with a library already known.
    f.preferences->addDirectory(QUrl::fromLocalFile(f.home.filePath(u"home/Music"_s)));
    f.signInApple();
    ASSERT_TRUE(waitUntil([&] { return window.signedInLayout() != nullptr; }));
    struct NewEvent {
        QString name;
        bool cleanOnly;
        std::optional<QString> type;
    };
    // Made the way the blank-event sheet makes them, through the application state.
    for (const NewEvent& e : {NewEvent{u"Sarah & Tom's Wedding"_s, true, u"Wedding"_s},
                              NewEvent{u"Lincoln High Prom 2026"_s, true, u"School Dance"_s},
                              NewEvent{u"Acme Corp Winter Gala"_s, false, u"Corporate Event"_s},
                              NewEvent{u"Maya's 30th Birthday"_s, false, u"Private Party"_s},
                              NewEvent{u"Friday Night Rooftop"_s, false, std::nullopt}}) {
        // Each creation is awaited before the next, and a failure stops the test with the state's
        // message.
        run(f.state->createEvent(e.name, e.cleanOnly, e.type));
        ASSERT_FALSE(f.state->errorMessage()) << f.state->errorMessage()->toStdString();
    }
    // EXPECT rather than ASSERT: on a time-out the test goes on and saves the grid as it is.
    EXPECT_TRUE(waitUntil([&] { return f.state->myEvents().size() == 5; }, std::chrono::seconds(5)))
        << "the events did not arrive; the picture shows the empty grid";
    f.state->setSidebarSelection(SidebarItem::allEvents());
    QTest::qWait(300);
    saveScreenshot(grabWidget(&window), u"events.png"_s);

    f.state->setShowNewEventOptions(true);
    // The sheet exists only once the flag is set, so it is fetched after
    // setShowNewEventOptions(true).
    QWidget* chooser = window.signedInLayout()->newEventOptionsSheet();
    ASSERT_NE(chooser, nullptr);
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, chooser), u"new-event-chooser.png"_s);
    f.state->setShowNewEventOptions(false);

    f.state->setShowCreateEvent(true);
    auto* create = qobject_cast<CreateEventSheet*>(window.signedInLayout()->createEventSheet());
    ASSERT_NE(create, nullptr);
    create->nameField()->setText(u"Summer Block Party"_s);
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, create), u"create-event.png"_s);
    f.state->setShowCreateEvent(false);

    // The three steps of the first-run setup, on a folder of real audio files.
    const QString music = f.home.filePath(u"home/DJ Library"_s);
    QDir().mkpath(music);
    for (int i = 1; i <= 40; ++i) {
        // Forty files named with two-digit numbers, e.g. i = 7 gives "Track 07 - Extended
        // Mix.mp3".
        ASSERT_TRUE(fixtures::writeAudio(
            QFile::encodeName(music + u"/Track %1 - Extended Mix.mp3"_s.arg(i, 2, 10, QChar(u'0'))),
            fixtures::AudioKind::mp3, 20.0));
    }
    // A separate fixture with no library directory, so the setup starts at its choose-folder step.
    ShellFixture g;
    const QUrl folder = QUrl::fromLocalFile(music);
    SetupView setup(*g.scanner, *g.preferences, &window,
                    [folder](QWidget*) { return std::optional<QUrl>(folder); });
    // Makes the top-level setup window take the main window's font and palette, so it matches the
    // dark look.
    setup.setAttribute(Qt::WA_WindowPropagation);
    setup.show();
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, &setup), u"setup-1-choose-folder.png"_s);
    bool shotScanning = false;
    QObject::connect(g.scanner.get(), &MusicLibraryScanner::scanProgressChanged, &setup,
                     [&](const ScanProgress& progress) {
                         // The flag keeps this to one picture; 14 of the 40 files puts it partway
                         // through the scan.
                         if (!shotScanning && progress.filesScanned >= 14) {
                             shotScanning = true;
                             saveScreenshot(sheetOverWindow(&window, &setup), u"setup-2-scanning.png"_s);
                         }
                     });
    setup.selectDirectoryView()->chooseFolder();
    ASSERT_TRUE(
        waitUntil([&] { return setup.step() == SetupView::Step::complete; }, std::chrono::seconds(60)));
    EXPECT_TRUE(shotScanning);
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, &setup), u"setup-3-complete.png"_s);
}
