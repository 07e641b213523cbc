/*
 * Carries out the application's lifecycle steps. At launch it brings the main window forward,
 * registers a log-only authentication listener and runs the optional update check. Windows are
 * found through the injected WindowList callable. When that returns none, activateMainWindow
 * retries on a timer, then falls back to reopen handling and one later recheck.
 * activationAttempts_ counts every look, including the retries. The destructor removes the
 * listener if one was registered.
 */
#include "app/AppDelegate.h"

#include "platform/auth/AuthClient.h"
#include "platform/log/Log.h"

#include <QGuiApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// With a 100 ms delay, 20 looks span about two seconds before the reopen fallback.
constexpr qint64 maxLooks = 20;
constexpr int retryDelayMs = 100;
constexpr int reopenRecheckMs = 500;

} // namespace

AppDelegate::AppDelegate(WindowList windows, auth::AuthClient* auth, std::function<void()> updateCheck,
                         QObject* parent)
    : QObject(parent), windows_(std::move(windows)), auth_(auth), updateCheck_(std::move(updateCheck)) {}

AppDelegate::~AppDelegate() {
    // Removed only if a listener was registered and the client pointer is still set.
    if (authStateHandle_ && auth_) {
        auth_->removeStateDidChangeListener(*authStateHandle_);
    }
    logLine(u"🧹 [AppDelegate] Cleaned up auth listener"_s);
}

void AppDelegate::applicationDidFinishLaunching() {
    logLine(u"✅ Velmor DJ Host launched"_s);
    // A regular application: nothing to set on this platform, windows and a task-bar entry are the default.
    activateMainWindow();
    if (auth_) {
        authStateHandle_ = auth_->addStateDidChangeListener([](const std::optional<auth::User>& user) {
            if (user) {
                logLine(u"👤 User signed in: "_s + user->uid);
            } else {
                logLine(u"👤 No user signed in"_s);
            }
        });
    }
    if (updateCheck_) {
        updateCheck_();
    }
}

void AppDelegate::activateMainWindow() {
    // Pre-increment, so the first look logs 1 and the bound below compares the number of looks
    // already made.
    const qint64 n = ++activationAttempts_;
    const QList<QWindow*> windows = windows_();
    logLine(u"🔍 Looking for window (attempt "_s + QString::number(n) + u"), windows count: "_s +
            QString::number(windows.size()));
    if (!windows.isEmpty()) {
        QWindow* window = windows.first();
        makeKeyAndOrderFront(window);
        activateApplication(window);
        logLine(u"🪟 Window found and activated on attempt "_s + QString::number(n) + u": "_s +
                window->title());
        return;
    }
    // Looks 1 through 19 schedule another; the 20th falls through to the fallback. The timer takes
    // this as its context, so a pending retry is dropped if the delegate is destroyed.
    if (n < maxLooks) {
        QTimer::singleShot(retryDelayMs, this, [this] { activateMainWindow(); });
        return;
    }
    logLine(u"⚠️ No window found after "_s + QString::number(n) +
            u" attempts, calling applicationShouldHandleReopen..."_s);
    // With false, the reopen handler only logs and returns true. The recheck can only activate a
    // window that has appeared in the meantime.
    applicationShouldHandleReopen(false);
    QTimer::singleShot(reopenRecheckMs, this, [this] { recheckAfterReopen(); });
}

void AppDelegate::recheckAfterReopen() {
    const QList<QWindow*> windows = windows_();
    if (windows.isEmpty()) {
        logLine(u"⚠️ Still no window after reopen call"_s);
        return;
    }
    QWindow* window = windows.first();
    makeKeyAndOrderFront(window);
    activateApplication(window);
    logLine(u"🪟 Window created and activated after reopen call"_s);
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    logLine(u"🔄 App reopen requested, hasVisibleWindows: "_s + (hasVisibleWindows ? u"true"_s : u"false"_s));
    if (hasVisibleWindows) {
        logLine(u"🪟 Bringing existing window to front"_s);
        QWindow* last = nullptr;
        // Every listed window is raised in list order, and the last one is the one activated.
        for (QWindow* window : windows_()) {
            makeKeyAndOrderFront(window);
            last = window;
        }
        activateApplication(last);
    } else {
        logLine(u"🪟 Creating new window"_s);
    }
    // Answers true in both branches.
    return true;
}

void AppDelegate::applicationWillTerminate() {
    logLine(u"👋 Velmor DJ Host terminating"_s);
}

} // namespace velmor
