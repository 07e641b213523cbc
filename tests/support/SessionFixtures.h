#pragma once

#include "platform/auth/AuthClient.h"
#include "platform/config/ServiceConfig.h"
#include "tests/support/RunTask.h"
#include "tests/support/StdoutCapture.h"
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
// The program's configuration file for the test stack ("services.json" in the folder, which
// VELMOR_CONFIG names to the program); its path.
QString writeStackConfigFile(const QString& folder);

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
    // Stops the keyring's process until resume(): what is asked of it meanwhile waits for
    // its answer. Resumed at the latest when this ends.
    void pause();
    void resume();

private:
    QTemporaryDir home_;
    QProcess bus_;
    QProcess keyring_;
    QByteArray previousAddress_;
    bool ready_ = false;
};

} // namespace velmor::test
