// A stand-in for the DJ at the program's window. The program runs offscreen, where no input
// reaches it from outside, so the stand-in does what the DJ's clicks would do, through the
// objects those clicks reach, and tells the test what it sees in lines marked "🧪". It starts
// once the main window stands over a signed-in application state and follows
// VELMOR_DJ_STANDIN:
//   open-event           creates an event as the New Event sheet does (which opens its
//                        workspace), prints "🧪 opened event <id>", then, whenever the match
//                        cache's entry of the event changes, "🧪 match cache of <id>: <request
//                        ids, sorted, comma-separated>".
//   sign-in-anew:menu    signs out as the account's Sign Out does (which signs in anew,
//   sign-in-anew:signal  anonymously), prints "🧪 signed in anew as <uid>" and at once quits
//                        through File ▸ Quit, or by sending the program SIGTERM.
//   sign-in-anew-on-cue:menu, sign-in-anew-on-cue:signal
//                        prints "🧪 ready to sign in anew", then does the same once a line
//                        comes on its standard input (the test holds the keychain first); on
//                        the next line it presses Ctrl+Q in a window that stays open while the
//                        program ends (one that will not close, as the first-run setup has no
//                        way out) and prints "🧪 pressed Ctrl+Q".
//   pick-and-quit        creates an event as open-event does, waits for its first request,
//                        chooses a file for it as a browsed file's panel does, and once the
//                        saved choices hold it prints "🧪 picked <path> for <request id>"
//                        and at once quits by sending the program SIGTERM.
//   skip-and-pick-on-cue creates an event as open-event does, waits for two requests with
//                        their matches and prints "🧪 ready to skip and pick"; on a line on
//                        its standard input it skips the second request and chooses the first
//                        one's last candidate, and once the saved choices hold it prints
//                        "🧪 skipped <request id>, picked <path> for <request id>"; on the
//                        next line it quits by sending the program SIGTERM.
#include "app/MainWindow.h"
#include "appstate/AppleAuth.h"
#include "appstate/MacAppState.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/GiveWay.h"
#include "platform/log/Log.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/UserDefaultsActor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    }
    return nullptr;
}

QAction* quitCommand(MainWindow& window) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == u"Quit"_s)
            return action;
    }
    return nullptr;
}

// Creates an event as the New Event sheet does, which opens its workspace, and tells its id.
QCoro::Task<std::optional<QString>> createEvent() {
    MacAppState& state = MacAppState::shared();
    co_await state.createEvent(u"Last Orders"_s, false, std::nullopt);
    const std::optional<SidebarItem> opened = state.sidebarSelection();
    if (!opened || opened->kind() != SidebarItem::Kind::event) {
        logLine(u"🧪 no event opened"_s);
        co_return std::nullopt;
    }
    logLine(u"🧪 opened event "_s + opened->eventId());
    co_return opened->eventId();
}

QCoro::Task<void> openEvent() {
    const std::optional<QString> opened = co_await createEvent();
    if (!opened)
        co_return;
    const QString eventId = *opened;

    CancellationToken quitting;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [quitting]() mutable { quitting.cancel(); });
    std::optional<QStringList> told;
    while (co_await cancellableSleep(std::chrono::milliseconds(100), quitting)) {
        const std::optional<MatchCacheActor::Entry> entry =
            co_await MatchCacheActor::shared().cachedEntry(eventId);
        if (!entry)
            continue;
        QStringList ids(entry->requestIds.begin(), entry->requestIds.end());
        ids.sort();
        if (told == ids)
            continue;
        told = ids;
        logLine(u"🧪 match cache of "_s + eventId + u": "_s + ids.join(u','));
    }
}

void signInAnew(MainWindow& window, bool bySignal) {
    AppleAuth& apple = AppleAuth::shared();
    QObject::connect(
        &apple, &AppleAuth::didAuthReady, qApp,
        [&apple, &window, bySignal] {
            logLine(u"🧪 signed in anew as "_s + (apple.user() ? apple.user()->uid : QString()));
            if (bySignal) {
                ::kill(::getpid(), SIGTERM);
            } else if (QAction* quit = quitCommand(window)) {
                quit->trigger();
            }
        },
        Qt::SingleShotConnection);
    apple.signOut();
}

// Runs `then` once a line comes on the standard input (the test's cue).
void onCue(std::function<void()> then) {
    auto* cue = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(cue, &QSocketNotifier::activated, qApp, [cue, then = std::move(then)] {
        cue->setEnabled(false);
        cue->deleteLater();
        char line[64];
        [[maybe_unused]] const ssize_t taken = ::read(STDIN_FILENO, line, sizeof line);
        then();
    });
}

QCoro::Task<void> cue() {
    auto cued = std::make_shared<bool>(false);
    onCue([cued] { *cued = true; });
    while (!*cued)
        co_await cancellableSleep(std::chrono::milliseconds(50), CancellationToken());
}

// A window that will not close, as the first-run setup has no way out: it stays on screen
// while the program ends.
class StaysOpen final : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Ctrl+Q as the DJ presses it in that window.
void pressQuitKey(QWidget* window) {
    if (!window->isVisible()) {
        logLine(u"🧪 the window that stays open has closed"_s);
        return;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendEvent(window, &press);
    logLine(u"🧪 pressed Ctrl+Q"_s);
}

void signInAnewOnCue(MainWindow& window, bool bySignal) {
    // Left for the program's end to take away, as a window that will not close is.
    auto* open = new StaysOpen;
    open->show();
    onCue([&window, bySignal, open] {
        signInAnew(window, bySignal);
        onCue([open] { pressQuitKey(open); });
    });
    logLine(u"🧪 ready to sign in anew"_s);
}

// The open workspace's view model once it shows `count` matches, matching done.
QCoro::Task<std::shared_ptr<EventDetailViewModel>> workspaceShowing(MainWindow& window, qsizetype count) {
    std::shared_ptr<EventDetailViewModel> viewModel;
    while (!viewModel || viewModel->songMatches().size() < count || viewModel->isMatching()) {
        co_await cancellableSleep(std::chrono::milliseconds(50), CancellationToken());
        if (auto* view = window.findChild<EventDetailView*>())
            viewModel = view->viewModel();
    }
    co_return viewModel;
}

// Until the saved choices hold one (a choice is saved in a task of its own).
QCoro::Task<void> choiceSaved() {
    const QString key = QString::fromUtf16(savedSelectionsKey);
    while (UserDefaultsActor::shared().loadSelections(key).isEmpty())
        co_await giveWay();
}

QCoro::Task<void> pickAndQuit(MainWindow& window) {
    if (!co_await createEvent())
        co_return;
    const std::shared_ptr<EventDetailViewModel> viewModel = co_await workspaceShowing(window, 1);
    const SongMatch match = viewModel->songMatches().first();
    MusicLibraryFile file;
    file.filePath = QDir::homePath() + u"/Music/Last Call.mp3"_s;
    file.id = MusicLibraryFile::makeId(file.filePath);
    file.fileName = QFileInfo(file.filePath).fileName();
    file.title = match.request.title;
    file.artist = match.request.artist;
    viewModel->selectFile(file, match.id);
    // Quit on the turn the choice is saved.
    co_await choiceSaved();
    logLine(u"🧪 picked "_s + file.filePath + u" for "_s + match.request.id);
    // By a signal: File ▸ Quit leaves the first-run setup open, which has no way out.
    ::kill(::getpid(), SIGTERM);
}

QCoro::Task<void> skipAndPickOnCue(MainWindow& window) {
    if (!co_await createEvent())
        co_return;
    const std::shared_ptr<EventDetailViewModel> viewModel = co_await workspaceShowing(window, 2);
    logLine(u"🧪 ready to skip and pick"_s);
    co_await cue();
    const SongMatch picked = viewModel->songMatches().at(0);
    const SongMatch skipped = viewModel->songMatches().at(1);
    if (picked.potentialMatches.isEmpty()) {
        logLine(u"🧪 no candidate to pick"_s);
        co_return;
    }
    const MusicLibraryFile file = picked.potentialMatches.last();
    viewModel->toggleSkip(skipped.id);
    viewModel->selectFile(file, picked.id);
    co_await choiceSaved();
    logLine(u"🧪 skipped "_s + skipped.id + u", picked "_s + file.filePath + u" for "_s + picked.id);
    co_await cue();
    ::kill(::getpid(), SIGTERM);
}

void act(const QString& script, MainWindow& window) {
    if (script == u"open-event"_s) {
        openEvent();
    } else if (script == u"sign-in-anew:menu"_s || script == u"sign-in-anew:signal"_s) {
        signInAnew(window, script.endsWith(u":signal"_s));
    } else if (script == u"sign-in-anew-on-cue:menu"_s || script == u"sign-in-anew-on-cue:signal"_s) {
        signInAnewOnCue(window, script.endsWith(u":signal"_s));
    } else if (script == u"pick-and-quit"_s) {
        pickAndQuit(window);
    } else if (script == u"skip-and-pick-on-cue"_s) {
        skipAndPickOnCue(window);
    } else {
        logLine(u"🧪 unknown stand-in script: "_s + script);
    }
}

void startStandIn() {
    const QString script = qEnvironmentVariable("VELMOR_DJ_STANDIN");
    if (script.isEmpty())
        return;
    // The application state exists once the main window does; the sign-in it restored is
    // reported a little later.
    auto* look = new QTimer(qApp);
    look->setInterval(50);
    QObject::connect(look, &QTimer::timeout, qApp, [look, script] {
        MainWindow* window = mainWindow();
        if (!window || !MacAppState::shared().isSignedIn())
            return;
        look->stop();
        look->deleteLater();
        act(script, *window);
    });
    look->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startStandIn)
