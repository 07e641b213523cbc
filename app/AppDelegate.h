#pragma once

#include "app/WindowList.h"

#include <QObject>
#include <functional>
#include <optional>

namespace velmor {

namespace auth {
class AuthClient;
}

// The window side of the application's lifecycle: the launch work, bringing the main
// window forward with a bounded retry, the reopen question (a second start of the program)
// and the termination log.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `auth`: the authentication service the launch registers its log-only listener with
    // (none: no listener). `updateCheck`: the daily update check started at launch (none: skipped).
    explicit AppDelegate(WindowList windows = applicationWindows(), auth::AuthClient* auth = nullptr,
                         std::function<void()> updateCheck = {}, QObject* parent = nullptr);
    ~AppDelegate() override;

    virtual void applicationDidFinishLaunching();
    virtual void activateMainWindow();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    void applicationWillTerminate();

    qint64 activationAttempts() const { return activationAttempts_; }

private:
    void recheckAfterReopen();

    WindowList windows_;
    auth::AuthClient* auth_;
    std::function<void()> updateCheck_;
    std::optional<quint64> authStateHandle_;
    qint64 activationAttempts_ = 0;
};

} // namespace velmor
