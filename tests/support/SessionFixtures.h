#pragma once

#include "platform/auth/AuthClient.h"
#include "platform/config/ServiceConfig.h"
#include "tests/support/WaitUntil.h"

#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace velmor::test {

// The test stack's services as the program's configuration would name them, with the
// database in the given project.
config::ServiceConfig stackConfig(const QString& projectId);
auth::AuthEndpoints stackAuthEndpoints();

namespace detail {
// QCoro::waitFor never returns when the task throws; this wrapper hands the exception over.
template <typename T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> settle(QCoro::Task<T> task) {
    try {
        T value = co_await std::move(task);
        co_return std::pair<std::optional<T>, std::exception_ptr>{std::move(value), nullptr};
    } catch (...) {
        co_return std::pair<std::optional<T>, std::exception_ptr>{std::nullopt, std::current_exception()};
    }
}
struct Settled {
    std::exception_ptr error;
};
QCoro::Task<Settled> settle(QCoro::Task<void> task);
} // namespace detail

// Runs the task to its end on the event loop; rethrows what it threw.
template <typename T> T run(QCoro::Task<T> task) {
    auto [value, error] = QCoro::waitFor(detail::settle(std::move(task)));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
void run(QCoro::Task<void> task);

// An authentication client of the test stack.
struct AuthFixture {
    explicit AuthFixture(std::unique_ptr<auth::SessionStore> store = {});
    ~AuthFixture();
    QNetworkAccessManager network;
    std::shared_ptr<auth::AuthClient> auth;
};

// The folder the per-user instance socket lives in, private to this test process (and
// the processes it starts).
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir();
    ~PrivateRuntimeDir();

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// The browser the sign-in opens: follows the stand-in's redirects as a browser would
// and, at the application's scheme, starts the program's second process with the
// address, as the desktop would.
class StandInBrowser {
public:
    // The Apple ID the stand-in signs in ("login_hint").
    QString appleSubject = QStringLiteral("browser-user");
    // Changes the callback address before it is handed over (a forged or stale callback).
    std::function<QUrl(QUrl)> tamper;

    bool open(const QUrl& authorizationUrl);
    // The last callback address handed over, and the exit code of its forwarder (-1: none).
    QUrl lastCallback;
    int lastForwarderExit = -1;
    QUrl lastAuthorizationUrl;

    // Starts the forwarder with the address and waits for it.
    static int forward(const QUrl& url);
};

// A D-Bus session with an unlocked Secret Service keyring for this test process only.
class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();
    bool isReady() const { return ready_; }

private:
    QTemporaryDir home_;
    QProcess bus_;
    QProcess keyring_;
    QByteArray previousAddress_;
    bool ready_ = false;
};

// Everything written to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    QString text();

private:
    bool active_ = true;
    QString captured_;
};

} // namespace velmor::test
