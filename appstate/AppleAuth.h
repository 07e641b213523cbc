#pragma once

#include "platform/auth/UserSession.h"
#include "platform/config/ServiceConfig.h"
#include "platform/websession/WebAuthSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

namespace auth {
class AuthClient;
struct AppleCredential;
} // namespace auth
namespace appcheck {
class AppCheck;
}
namespace websession {
class InstanceChannel;
}

// Error domain of the Apple sign-in's own failures (-1, -2, -3).
inline const QString appleAuthErrorDomain = QStringLiteral("AppleAuth");

// Signs the DJ in with an Apple ID through the web and out again. Publishes the user of
// the last Apple sign-in (or anonymous re-sign-in), the busy flag and the last error text
// for the sign-in screens, the account menu and the account preferences. The signed-in
// state of the application itself follows the authentication service (MacAppState).
// Main-thread only.
class AppleAuth final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<velmor::auth::User> user READ user NOTIFY userChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY isSigningInChanged)
    Q_PROPERTY(std::optional<QString> signInError READ signInError NOTIFY signInErrorChanged)

public:
    // The build's sign-in settings (from the service configuration).
    struct Settings {
        QString servicesID;     // sent as "client_id"
        QUrl authorizeUrl;      // Apple's authorization endpoint
        QUrl callbackUrl;       // the backend's sign-in callback, sent as "redirect_uri"
        QString urlScheme;      // the application's scheme the callback redirects to
        QString redirectDomain; // read by nothing
    };
    struct Services {
        auth::AuthClient* auth = nullptr;
        appcheck::AppCheck* appCheck = nullptr;
        websession::InstanceChannel* channel = nullptr;
        websession::BrowserOpener browser; // empty: the desktop's browser
        std::chrono::milliseconds sessionTimeout = std::chrono::minutes(10);
        // Run before the browser opens: makes sure the system hands the scheme's callback
        // to this program (the .desktop handler). Empty: nothing to prepare.
        std::function<void()> prepareCallbackHandler;
    };

    // The process-wide instance: the one the application's composition root built.
    static AppleAuth& shared();

    // The build's sign-in settings as the service configuration names them.
    static Settings settingsFrom(const config::ServiceConfig& config);

    AppleAuth(Settings settings, Services services, QObject* parent = nullptr);
    ~AppleAuth() override;

    const std::optional<auth::User>& user() const { return user_; }
    bool isSigningIn() const { return isSigningIn_; }
    const std::optional<QString>& signInError() const { return signInError_; }

    // Runs the whole web sign-in; completes when the DJ is signed in. Throws the session's
    // error (also for a cancel or time-out), an "AppleAuth" error or the service's error.
    QCoro::Task<void> signInWithApple();
    // Ends a waiting sign-in as cancelled (the Cancel of the waiting screen).
    void cancelSignIn();
    // Signs out, then signs in anonymously again in a task of its own. Never throws.
    void signOut();
    // The same, and the sign-in screen says why (takeSignOutMessage): the message as given.
    void signOut(QString message);
    // Why the authentication service ended the session (the account deleted or disabled
    // elsewhere, the session revoked), for the sign-in screen to show; taken once: the
    // next call has nothing until the service ends a session again.
    std::optional<QString> takeSignOutMessage();

    // 32 characters by default, each uniformly from the nonce alphabet, secure random source.
    static QString randomNonceString(int length = 32);
    // SHA-256 of the UTF-8 bytes as 64 lower-case hexadecimal digits.
    static QString sha256(const QString& input);
    // The authorization address with its seven query items in order; invalid when it
    // cannot be formed.
    QUrl authorizationUrl(const QString& state, const QString& hashedNonce) const;

    // The callback's identity token → Apple credential → link or sign-in. Throws the
    // "AppleAuth" -3 error when the address carries no token.
    QCoro::Task<void> handleCallback(QUrl url, QString rawNonce);

Q_SIGNALS:
    void userChanged();
    void isSigningInChanged();
    void signInErrorChanged();
    // After an Apple sign-in.
    void didSignInWithApple();
    // After the anonymous re-sign-in that follows a sign-out.
    void didAuthReady();
    // The authentication service ended the session: takeSignOutMessage has its reason.
    void signOutMessageChanged();

private:
    struct PendingResult;
    void startWebAuthSession(QUrl url, QString state, QString rawNonce,
                             std::shared_ptr<PendingResult> result);
    QCoro::Task<void> completeWebAuthSession(std::optional<QUrl> callback, std::optional<DomainError> error,
                                             QString rawNonce, std::shared_ptr<PendingResult> result);
    QCoro::Task<void> signInWithIDToken(QString idToken, QString rawNonce);
    QCoro::Task<void> reauthenticateAnonymously();
    void setUser(const auth::User& user);
    void setIsSigningIn(bool signingIn);
    void setSignInError(std::optional<QString> error);
    void setPublishedUser(std::optional<auth::User> user);
    void noteSignedOutByService(const DomainError& reason);

    Settings settings_;
    Services services_;
    std::optional<auth::User> user_;
    bool isSigningIn_ = false;
    std::optional<QString> signInError_;
    std::optional<QString> currentNonce_;
    std::optional<QString> signOutMessage_;
    QPointer<websession::WebAuthSession> webAuthSession_;
};

} // namespace velmor
