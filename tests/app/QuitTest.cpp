// File ▸ Quit's shortcut from every window of the program ends the event loop the one way the
// program ends (a sheet in front is closed with its work, a window that will not close does not
// hold the end), and the settings window closes from the keyboard.
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "app/SignedInLayout.h"
#include "sources/PlaylistSources.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/sources/support/MusicStandIn.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QDialog>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The program's two windows over the shell's state, signed in, its screens reading playlists
// from the music services stand-in.
struct Program {
    Program() {
        shell.signInApple();
        window.resize(1200, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(waitUntil([&] { return window.view()->signedInLayout() != nullptr; }));
    }

    SignedInLayout& layout() const { return *window.view()->signedInLayout(); }
    // The first-run setup, open over the layout without a music folder, taken away.
    void skipSetup() const { qobject_cast<QDialog*>(layout().setupSheet())->reject(); }

    MusicStandIn standIn;
    QNetworkAccessManager network;
    PlaylistSources sources{network, standIn.config()};
    ShellFixture shell{ShellFixture::Options{{}, &sources}};
    MainWindow window{MainWindowView::Dependencies{*shell.state, *shell.appleAuth, *shell.preferences,
                                                   *shell.scanner, shell.subsystems->screens,
                                                   QUrl(u"https://velmor.example"_s)}};
    SettingsWindow settings{shell.subsystems->screens};
};

// Brings the window in front with the keyboard's focus, as the DJ's click on it does.
bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Presses `keys` in the window and runs the application's event loop: true when the key ended
// it the way the program ends, false when it still ran after a while.
bool endsTheEventLoop(QWidget* window, const QKeySequence& keys) {
    QTimer::singleShot(0, window, [window, keys] { QTest::keySequence(window, keys); });
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stillRunning.start(5s);
    return QApplication::exec() == 0;
}

} // namespace

// Ctrl+Q from the main window, from the settings window in front of it, from the first-run
// setup (which has no way out) and from a sheet that makes an event from a playlist: the event
// loop ends, and a sheet in front has closed with its work.
TEST(Quit, ShortcutEndsTheProgramFromEveryWindow) {
    const struct {
        const char* name;
        std::function<QWidget*(Program&)> open;
        bool closes;
    } cases[] = {
        {"the main window",
         [](Program& p) -> QWidget* {
             p.skipSetup();
             return &p.window;
         },
         true},
        {"the settings window",
         [](Program& p) -> QWidget* {
             p.skipSetup();
             p.settings.present();
             return &p.settings;
         },
         true},
        {"the first-run setup", [](Program& p) { return p.layout().setupSheet(); }, false},
        {"a sheet that makes an event from a playlist",
         [](Program& p) {
             p.skipSetup();
             p.shell.state->setShowImportPlaylist(true);
             return p.layout().importPlaylistSheet();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        ASSERT_TRUE(waitUntil([&] { return program.layout().setupSheet() != nullptr; }));
        QPointer<QWidget> front = c.open(program);
        ASSERT_NE(front, nullptr);
        ASSERT_TRUE(waitUntil([&] { return front->isVisible(); }));
        ASSERT_TRUE(activate(front));
        EXPECT_TRUE(endsTheEventLoop(front, QKeySequence(Qt::CTRL | Qt::Key_Q)));
        if (c.closes) {
            EXPECT_TRUE(!front || !front->isVisible());
            EXPECT_FALSE(program.window.isVisible());
        }
    }
}

// Ctrl+W and Escape close the settings window, as desktop preference windows close; the program
// goes on with its main window.
TEST(SettingsWindow, CtrlWAndEscapeCloseIt) {
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        SCOPED_TRACE(keys.toString().toStdString());
        Program program;
        program.settings.present();
        ASSERT_TRUE(activate(&program.settings));
        QTest::keySequence(&program.settings, keys);
        EXPECT_TRUE(waitUntil([&] { return !program.settings.isVisible(); }, 2s));
        EXPECT_TRUE(program.window.isVisible());
    }
}
