/*
 * Takes the shell's pictures on one MainWindowView. The sign-in screen comes first, before any
 * sign-in. After a music folder is added and Apple sign-in completes, it takes the events grid,
 * the new-event chooser and the blank-event sheet, each opened and closed through the app state's
 * flags. The setup pictures come from a second ShellFixture whose scanner and preferences drive a
 * SetupView parented to the window, with the folder picker replaced by a lambda returning a folder
 * of 40 generated MP3s.
 */
#include "AudioFixtures.h"
#include "app/CreateEventSheet.h"
#include "app/MainWindowView.h"
#include "app/SignedInLayout.h"
#include "library/setup/SelectDirectoryView.h"
#include "library/setup/SetupView.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/app/screenshots/Pictures.h"
#include "tests/support/Screenshots.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace velmor::test {

// The sign-in screen, the events grid with events made the way the blank-event sheet makes
// them, the new-event chooser, the blank-event sheet and the three steps of the setup.
void shellPictures(const QDir& out) {
    ShellFixture f;
    MainWindowView window(MainWindowView::Dependencies{*f.state, *f.appleAuth, *f.preferences, *f.scanner,
                                                       f.subsystems->screens, QUrl(u"https://velmor.app"_s)});
    window.setWindowTitle(u"Velmor DJ Host"_s);
    window.resize(1200, 780);
    window.show();
    // The pause lets the sign-in screen lay out before the grab.
    QTest::qWait(300);
    saveScreenshot(grabWidget(&window), out, u"sign-in.png"_s);

    // A library already there, so the first-run setup stays closed for the window pictures.
    f.addMusicFolder();
    f.signInApple();
    require(waitUntil([&] { return window.signedInLayout() != nullptr; }),
            "the sign-in did not open the window");
    struct NewEvent {
        QString name;
        bool cleanOnly;
        std::optional<QString> type;
    };
    // Name, cleanOnly and type go to createEvent as the blank-event sheet would pass them; the
    // last event has no type.
    for (const NewEvent& e : {NewEvent{u"Sarah & Tom's Wedding"_s, true, u"Wedding"_s},
                              NewEvent{u"Lincoln High Prom 2026"_s, true, u"School Dance"_s},
                              NewEvent{u"Acme Corp Winter Gala"_s, false, u"Corporate Event"_s},
                              NewEvent{u"Maya's 30th Birthday"_s, false, u"Private Party"_s},
                              NewEvent{u"Friday Night Rooftop"_s, false, std::nullopt}}) {
        run(f.state->createEvent(e.name, e.cleanOnly, e.type));
        // Checked after each creation, so the report points at the event that failed.
        require(!f.state->errorMessage(), "an event could not be created");
    }
    // The events arrive asynchronously; the wait is for exactly five, the size of the list above.
    require(waitUntil([&] { return f.state->myEvents().size() == 5; }), "the events did not arrive");
    f.state->setSidebarSelection(SidebarItem::allEvents());
    QTest::qWait(300);
    saveScreenshot(grabWidget(&window), out, u"events.png"_s);

    f.state->setShowNewEventOptions(true);
    QWidget* chooser = window.signedInLayout()->newEventOptionsSheet();
    require(chooser != nullptr, "the new-event chooser did not open");
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, chooser), out, u"new-event-chooser.png"_s);
    // Each sheet is closed before the next one opens, so only one sits over the window.
    f.state->setShowNewEventOptions(false);

    f.state->setShowCreateEvent(true);
    auto* create = qobject_cast<CreateEventSheet*>(window.signedInLayout()->createEventSheet());
    require(create != nullptr, "the blank-event sheet did not open");
    // A name is typed in, so the sheet in the picture is filled rather than empty.
    create->nameField()->setText(u"Summer Block Party"_s);
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, create), out, u"create-event.png"_s);
    f.state->setShowCreateEvent(false);

    // The three steps of the first-run setup, on a folder of real audio files.
    const QString music = f.home.filePath(u"home/DJ Library"_s);
    QDir().mkpath(music);
    for (int i = 1; i <= 40; ++i) {
        // Names are padded to two digits, 01 to 40, and every file is written with 20.0 as the
        // third argument.
        require(fixtures::writeAudio(
                    QFile::encodeName(music + u"/Track %1 - Extended Mix.mp3"_s.arg(i, 2, 10, QChar(u'0'))),
                    fixtures::AudioKind::mp3, 20.0),
                "an audio file could not be written");
    }
    // A fresh fixture, so its preferences hold no folder and the setup starts at the choose-folder
    // step.
    ShellFixture g;
    const QUrl folder = QUrl::fromLocalFile(music);
    SetupView setup(*g.scanner, *g.preferences, &window,
                    [folder](QWidget*) { return std::optional<QUrl>(folder); });
    // The setup inherits the window's font and palette, so it matches the look of the window
    // behind it.
    setup.setAttribute(Qt::WA_WindowPropagation);
    setup.show();
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, &setup), out, u"setup-1-choose-folder.png"_s);
    bool shotScanning = false;
    // The setup is the context object, so the handler goes when setup is destroyed. The first
    // progress report at 14 or more files takes the picture.
    QObject::connect(g.scanner.get(), &MusicLibraryScanner::scanProgressChanged, &setup,
                     [&](const ScanProgress& progress) {
                         if (!shotScanning && progress.filesScanned >= 14) {
                             shotScanning = true;
                             saveScreenshot(sheetOverWindow(&window, &setup), out, u"setup-2-scanning.png"_s);
                         }
                     });
    // Starts the scan through the picker lambda above; the wait below allows up to sixty seconds
    // for the complete step.
    setup.selectDirectoryView()->chooseFolder();
    require(waitUntil([&] { return setup.step() == SetupView::Step::complete; }, std::chrono::seconds(60)),
            "the setup's scan did not complete");
    require(shotScanning, "the scan ran past the picture of its progress");
    QTest::qWait(200);
    saveScreenshot(sheetOverWindow(&window, &setup), out, u"setup-3-complete.png"_s);
}

} // namespace velmor::test
