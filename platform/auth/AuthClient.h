#pragma once

#include "platform/auth/AppleCredential.h"
#include "platform/auth/SessionStore.h"
#include "platform/auth/UserSession.h"
#include "platform/errors/DomainError.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;

namespace velmor::auth {

// Where the authentication service answers: the hosted Identity Toolkit and Secure Token
// bases, or the emulator's ("http://127.0.0.1:9099/identitytoolkit.googleapis.com" and
// "http://127.0.0.1:9099/securetoken.googleapis.com"), and the project's public API key.
struct AuthEndpoints {
    QUrl identityToolkit;
    QUrl secureToken;
    QString apiKey;
};

// The client of the hosted authentication service: the current user, state listeners,
// anonymous sign-in, Apple credentials (sign-in and link), sign-out, deletion and ID
// tokens refreshed before they expire. Main-thread only. Failures are DomainErrors of
// errordomain::auth (codes in AuthErrors.h); a transport failure is code 17020 with the
// URL-loading error under "NSUnderlyingError".
class AuthClient final : public QObject, public UserSession {
    Q_OBJECT
public:
    using StateListener = std::function<void(const std::optional<User>&)>;
    using ListenerHandle = quint64;

    AuthClient(AuthEndpoints endpoints, QNetworkAccessManager& network, std::unique_ptr<SessionStore> store,
               QObject* parent = nullptr);
    ~AuthClient() override;

    // Takes up the session kept from the last run, if any, without a network call (the ID
    // token is refreshed on first use). Call once at start-up before the first listener.
    QCoro::Task<void> restoreSession();

    std::optional<User> currentUser() const override;
    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) override;
    void tokenRejected(const QString& token) override;
    // A forced renewal of the ID token, at most once a minute for the same user (any renewal
    // counts); its answer waits a few seconds at most, then the held session stands.
    QCoro::Task<bool> confirmAccount() override;

    // The listener is called once with the current user soon after it is added (on a later
    // turn of the event loop), and afterwards on every change of the user: another user, no
    // user, or the same user changed by a link (anonymous → Apple ID).
    ListenerHandle addStateDidChangeListener(StateListener listener);
    void removeStateDidChangeListener(ListenerHandle handle);

    QCoro::Task<User> signInAnonymously();
    // Signs in with an Apple credential (a new or the existing account of that Apple ID).
    QCoro::Task<User> signIn(AppleCredential credential);
    // Links the credential to the current user, keeping its uid. When the Apple ID already
    // belongs to another account: code 17025 with the updated credential under
    // updatedCredentialKey.
    QCoro::Task<User> link(AppleCredential credential);
    // Forgets the current user here and in the session store. Never reaches the service.
    void signOut();
    // Deletes the current user at the service, then signs out. False when the service no
    // longer had the user (deleted elsewhere while its ID token was still valid): it is
    // gone all the same, and signed out here too.
    QCoro::Task<bool> deleteUser();

    // Completes once every change of the session has reached the session store. The
    // store is written in the background, in order; wait for this before the client is
    // destroyed when the last change must be kept.
    QCoro::Task<void> flushSessionStore();

Q_SIGNALS:
    // Emitted with every change the state listeners are told of.
    void userChanged();
    // The session store holds the latest session.
    void sessionStored();
    // A refresh found the user deleted or disabled, or the session revoked, at the service:
    // the user is signed out right after this (once, however many calls were waiting). The
    // reason is the service's error (its name only, never a token).
    void signedOutByService(const velmor::DomainError& reason);

private:
    static constexpr int transferTimeoutMs = 60'000;
    // The renewal that confirms the account: asked at most this often, answered within this.
    static constexpr qint64 accountCheckIntervalMs = 60'000;
    static constexpr int accountCheckTimeoutMs = 5'000;

    struct Session {
        User user;
        QString idToken;
        QString refreshToken;
        QDateTime expiresAt;
    };

    static Session makeSession(const QString& uid, bool isAnonymous, const QString& email,
                               const QString& idToken, const QString& refreshToken, qint64 expiresIn);
    QCoro::Task<QJsonObject> post(QUrl url, QByteArray body, QByteArray contentType,
                                  int timeoutMs = transferTimeoutMs);
    QCoro::Task<User> signInWithIdp(AppleCredential credential, QString linkIdToken);
    QCoro::Task<bool> refresh(int timeoutMs = transferTimeoutMs);
    QCoro::Task<void> drainSaves();
    QUrl toolkitUrl(const QString& method) const;
    // Takes the pieces, not a Session: g++ 12 mishandles aggregate temporaries in coroutines.
    void adopt(const QString& uid, bool isAnonymous, const QString& email, const QString& idToken,
               const QString& refreshToken, qint64 expiresIn);
    void notify();
    void persist();

    AuthEndpoints endpoints_;
    QNetworkAccessManager& network_;
    std::unique_ptr<SessionStore> store_;
    std::optional<Session> session_;
    // The ID token a service refused: it is renewed before it is handed out again.
    QString rejectedToken_;
    // The user whose account the service last confirmed or was last asked about, and since
    // when: confirmAccount asks again only once that is a minute old.
    QString accountCheckedUid_;
    QElapsedTimer accountCheckedAt_;
    std::map<ListenerHandle, StateListener> listeners_;
    ListenerHandle nextHandle_ = 1;
    std::optional<QByteArray> pendingSave_;
    bool saving_ = false;
};

} // namespace velmor::auth
