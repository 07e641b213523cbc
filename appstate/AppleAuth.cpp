/*
 * Signs in with an Apple ID in a browser session. signInWithApple draws a raw nonce, puts its
 * SHA-256 hash and a random state into the authorize URL, starts the session, and waits on a
 * shared PendingResult. The session's completion runs completeWebAuthSession, which reads an
 * identity token from the callback URL, passes it with the raw nonce to the auth client, and
 * fulfils the result. An anonymous current user is linked rather than replaced. Sign-out, whether
 * asked for or started by the service, publishes the new user state and can leave a one-time
 * message. Each setter emits its change signal only when the value really changes.
 */
#include "appstate/AppleAuth.h"

#include "backend/ServiceErrorMessages.h"
#include "platform/appcheck/AppCheck.h"
#include "platform/async/GiveWay.h"
#include "platform/async/MainThread.h"
#include "platform/auth/AuthClient.h"
#include "platform/auth/AuthErrors.h"
#include "platform/errors/ErrorText.h"
#include "platform/instance/SharedInstance.h"
#include "platform/log/Log.h"
#include "platform/log/Redaction.h"
#include "platform/websession/DesktopEntry.h"
#include "platform/websession/InstanceChannel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <coroutine>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// 64 characters: digits, upper-case letters without "W", lower-case letters, "-._".
constexpr char nonceAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";
// sizeof counts the terminating null character, hence the minus one.
constexpr int nonceAlphabetSize = sizeof(nonceAlphabet) - 1;
static_assert(nonceAlphabetSize == 64);

// Thrown from handleCallback when neither the query nor the fragment of the callback carries an
// identity token.
const QString noTokenMessage =
    u"No ID token in callback. Please configure the authentication service's OAuth code flow for Apple "
    u"with the Apple private key, so the sign-in callback can return an identity token."_s;

QString flagText(bool value) {
    return value ? u"true"_s : u"false"_s;
}

// Names as a list literal: ["state", "code"], or [] when there are none.
QString nameList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << u'"' + name + u'"';
    return u'[' + quoted.join(u", "_s) + u']';
}

} // namespace

// The one-shot result a sign-in waits on; only the session's completion fulfils it, once.
struct AppleAuth::PendingResult {
    bool done = false;
    std::exception_ptr error;
    // The suspended sign-in coroutine, stored by await_suspend and resumed once by fulfil.
    std::coroutine_handle<> waiter;

    // Later calls return here, so the first outcome is the one the waiting coroutine sees.
    void fulfil(std::exception_ptr failure) {
        if (done)
            return;
        done = true;
        error = std::move(failure);
        // Clearing the handle as it is taken makes the resume happen at most once; it is posted to
        // the main thread rather than run inside fulfil.
        if (auto handle = std::exchange(waiter, nullptr))
            postToMainThread([handle] { handle.resume(); });
    }

    struct Awaiter {
        std::shared_ptr<PendingResult> result;
        // If the result is already fulfilled when awaited, the coroutine continues without
        // suspending.
        bool await_ready() const noexcept { return result->done; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { result->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

AppleAuth& AppleAuth::shared() {
    return SharedInstance<AppleAuth>::get(u"AppleAuth");
}

AppleAuth::Settings AppleAuth::settingsFrom(const config::ServiceConfig& config) {
    return Settings{config.appleServicesId, config.appleAuthorizeUrl, config.signInCallbackUrl,
                    config.urlScheme, config.signInRedirectDomain};
}

AppleAuth::AppleAuth(Settings settings, Services services, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), services_(std::move(services)) {
    // Without an auth client no service sign-out is ever noted.
    if (services_.auth)
        connect(services_.auth, &auth::AuthClient::signedOutByService, this,
                [this](const DomainError& reason) { noteSignedOutByService(reason); });
}

AppleAuth::~AppleAuth() = default;

QString AppleAuth::randomNonceString(int length) {
    // Bytes at or above the largest multiple of the alphabet size are drawn again, so
    // every character is equally likely.
    constexpr int limit = 256 - 256 % nonceAlphabetSize;
    QString nonce;
    nonce.reserve(length);
    QRandomGenerator* random = QRandomGenerator::system();
    while (nonce.size() < length) {
        // Only the low 8 bits of each 32-bit draw are used, giving 0 to 255.
        const auto byte = static_cast<int>(random->generate() & 0xFF);
        if (byte >= limit)
            continue;
        nonce += QLatin1Char(nonceAlphabet[byte % nonceAlphabetSize]);
    }
    return nonce;
}

QString AppleAuth::sha256(const QString& input) {
    // The UTF-8 bytes are hashed and the digest is written as 64 lower-case hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(input.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QUrl AppleAuth::authorizationUrl(const QString& state, const QString& hashedNonce) const {
    QUrl url = settings_.authorizeUrl;
    // A missing scheme or host yields an empty URL, which signInWithApple reports as a build
    // failure.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    const QList<std::pair<QString, QString>> items{
        {u"client_id"_s, settings_.servicesID},
        {u"redirect_uri"_s, settings_.callbackUrl.toString(QUrl::FullyEncoded)},
        {u"response_type"_s, u"code id_token"_s},
        {u"response_mode"_s, u"form_post"_s},
        {u"scope"_s, u"name email"_s},
        {u"state"_s, state},
        {u"nonce"_s, hashedNonce},
    };
    QStringList pieces;
    // Every name and value is percent-encoded on its own and joined with '&'; StrictMode then
    // takes the query exactly as built.
    for (const auto& [name, value] : items)
        pieces << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    url.setQuery(pieces.join(u'&'), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QCoro::Task<void> AppleAuth::signInWithApple() {
    setIsSigningIn(true);
    setSignInError(std::nullopt);

    // Only the hash goes into the URL; the raw nonce travels with the session to the credential,
    // where the auth client pairs it with the token.
    const QString rawNonce = randomNonceString(32);
    currentNonce_ = rawNonce;
    const QString hashedNonce = sha256(rawNonce);
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    const QUrl url = authorizationUrl(state, hashedNonce);
    // The flag and the error line are set before throwing, so a watching view sees the failure
    // even if the caller ignores the exception.
    if (!url.isValid()) {
        setIsSigningIn(false);
        setSignInError(u"Failed to build authentication URL"_s);
        throw DomainError(appleAuthErrorDomain, -1, u"Failed to build authentication URL"_s);
    }

    // The result is shared by this coroutine and the session's completion, so it stays alive
    // whichever of them ends last.
    auto result = std::make_shared<PendingResult>();
    startWebAuthSession(url, state, rawNonce, result);
    PendingResult::Awaiter awaiter{result};
    co_await awaiter;
    if (result->error)
        std::rethrow_exception(result->error);
}

void AppleAuth::cancelSignIn() {
    if (webAuthSession_)
        webAuthSession_->cancel();
}

void AppleAuth::startWebAuthSession(QUrl url, QString state, QString rawNonce,
                                    std::shared_ptr<PendingResult> result) {
    // If this object is destroyed before the session completes, the completion fulfils the result
    // with a cancelled-login error instead of calling into the destroyed object.
    QPointer<AppleAuth> self(this);
    auto* session = new websession::WebAuthSession(
        url, settings_.urlScheme, state, *services_.channel,
        [self, rawNonce, result](std::optional<QUrl> callback, std::optional<DomainError> error) {
            if (!self) {
                result->fulfil(std::make_exception_ptr(DomainError(
                    websession::errorDomain, websession::canceledLogin, u"The sign-in was cancelled."_s)));
                return;
            }
            // Handed over to a task of its own on the main thread.
            self->completeWebAuthSession(std::move(callback), std::move(error), rawNonce, result);
        },
        this);
    session->setBrowserOpener(services_.browser);
    session->setTimeout(services_.sessionTimeout);
    if (services_.prepareCallbackHandler)
        services_.prepareCallbackHandler();
    // Starting on the next event-loop turn lets signInWithApple reach its co_await before the
    // session can complete.
    QTimer::singleShot(0, this, [this, session] {
        // A finished earlier session is no longer needed; one still waiting keeps running.
        if (webAuthSession_ && !webAuthSession_->isWaiting())
            webAuthSession_->deleteLater();
        webAuthSession_ = session;
        session->start();
    });
}

QCoro::Task<void> AppleAuth::completeWebAuthSession(std::optional<QUrl> callback,
                                                    std::optional<DomainError> error, QString rawNonce,
                                                    std::shared_ptr<PendingResult> result) {
    // The busy flag is cleared first on every path out of this method.
    setIsSigningIn(false);
    if (error) {
        // A cancelled login shows no error line but still fails the result, so the awaiting
        // sign-in throws.
        const bool cancelled =
            error->domain() == websession::errorDomain && error->code() == websession::canceledLogin;
        setSignInError(cancelled ? std::nullopt : std::optional<QString>(error->localizedDescription()));
        result->fulfil(std::make_exception_ptr(*error));
        co_return;
    }
    if (callback) {
        std::exception_ptr failure;
        // Failures from the callback handling are caught here, shown as the error line and passed
        // through the result rather than thrown from this task.
        try {
            co_await handleCallback(*callback, rawNonce);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        if (failure)
            setSignInError(localizedDescription(failure));
        result->fulfil(failure);
        co_return;
    }
    // Reached when the session ended with neither an error nor a callback address.
    setSignInError(u"No callback URL received"_s);
    result->fulfil(
        std::make_exception_ptr(DomainError(appleAuthErrorDomain, -2, u"No callback URL received"_s)));
}

QCoro::Task<void> AppleAuth::handleCallback(QUrl url, QString rawNonce) {
    logLine(u"🔐 [AppleAuth] Callback URL: "_s + redactedUrl(url));

    const QUrlQuery query(url);
    const QList<std::pair<QString, QString>> queryItems = query.queryItems(QUrl::FullyDecoded);
    std::optional<QString> idToken;
    // The first id_token item decides; an empty value leaves no token, and the fragment is tried
    // next.
    for (const auto& [name, value] : queryItems) {
        if (name == u"id_token"_s) {
            if (!value.isEmpty())
                idToken = value;
            break;
        }
    }

    QStringList fragmentNames;
    if (!idToken && url.hasFragment()) {
        QHash<QString, QString> pieces;
        // Pieces without exactly one '=' are skipped, so "a=b=c" is dropped; a repeated name keeps
        // its last value but is listed once, in first-seen order.
        for (const QString& piece : url.fragment(QUrl::FullyDecoded).split(u'&')) {
            const QStringList parts = piece.split(u'=');
            if (parts.size() != 2)
                continue;
            if (!pieces.contains(parts[0]))
                fragmentNames << parts[0];
            pieces.insert(parts[0], parts[1]);
        }
        if (const QString value = pieces.value(u"id_token"_s); !value.isEmpty())
            idToken = value;
    }

    // Only item names are logged, never their values, so the token and code stay out of the log.
    if (!idToken) {
        QStringList queryNames;
        for (const auto& item : queryItems)
            queryNames << item.first;
        logLine(u"❌ [AppleAuth] No id_token found in URL"_s);
        logLine(u"   Query items: "_s + nameList(queryNames));
        logLine(u"   Fragment: "_s + (url.hasFragment() ? nameList(fragmentNames) : u"nil"_s));
        throw DomainError(appleAuthErrorDomain, -3, noTokenMessage);
    }

    logLine(u"🔐 [AppleAuth] Identity token received, signing in with the authentication service"_s);
    co_await signInWithIDToken(*idToken, rawNonce);
}

QCoro::Task<void> AppleAuth::signInWithIDToken(QString idToken, QString rawNonce) {
    const auth::AppleCredential credential{idToken, rawNonce};

    // Attestation is best effort: the sign-in goes on without a token.
    if (services_.appCheck) {
        try {
            // The token itself is discarded; awaiting it only lets attestation finish before the
            // sign-in request.
            co_await services_.appCheck->token(true);
        } catch (...) {
        }
    }

    auth::AuthClient& auth = *services_.auth;
    const std::optional<auth::User> current = auth.currentUser();
    std::optional<auth::User> user;
    std::optional<auth::AppleCredential> updated;
    // An anonymous current user is linked to the Apple credential; any other state signs in with
    // it directly.
    if (current && current->isAnonymous) {
        try {
            user = co_await auth.link(credential);
        } catch (const DomainError& e) {
            const QVariant carried = e.userInfo().value(auth::updatedCredentialKey);
            // Only credentialAlreadyInUse carrying a valid updated credential is recovered, by
            // signing in with that credential; every other error is rethrown.
            if (e.domain() != errordomain::auth || e.code() != auth::code::credentialAlreadyInUse ||
                !carried.canConvert<auth::AppleCredential>() ||
                !carried.value<auth::AppleCredential>().isValid())
                throw;
            updated = carried.value<auth::AppleCredential>();
        }
        if (updated)
            user = co_await auth.signIn(*updated);
    } else {
        user = co_await auth.signIn(credential);
    }
    // Every path that reaches this line has set user, since the catch either rethrows or provides
    // the updated credential.
    setUser(*user);
}

void AppleAuth::setUser(const auth::User& user) {
    logLine(u"🔐 [AppleAuth] Setting user - UID: "_s + user.uid + u", isAnonymous: "_s +
            flagText(user.isAnonymous));
    setPublishedUser(user);
    setSignInError(std::nullopt);
    Q_EMIT didSignInWithApple();
}

void AppleAuth::signOut() {
    // A failed sign-out is logged and not thrown; anonymous re-authentication starts either way.
    try {
        services_.auth->signOut();
    } catch (const std::exception& e) {
        logLine(u"Sign-out failed: "_s + errorDescription(e));
    }
    reauthenticateAnonymously();
}

void AppleAuth::signOut(QString message) {
    signOut();
    // The message is stored after signOut() returns, while the anonymous sign-in still waits for
    // its next turn.
    signOutMessage_ = std::move(message);
    Q_EMIT signOutMessageChanged();
}

QCoro::Task<void> AppleAuth::reauthenticateAnonymously() {
    // Runs after signOut() has returned.
    co_await giveWay();
    std::optional<auth::User> user;
    QString failure;
    try {
        user = co_await services_.auth->signInAnonymously();
    } catch (const std::exception& e) {
        failure = errorDescription(e);
    }
    // Success publishes the anonymous user and reports readiness; failure leaves no published
    // user.
    if (user) {
        setPublishedUser(user);
        Q_EMIT didAuthReady();
    } else {
        logLine(u"Anonymous re-auth after sign-out failed: "_s + failure);
        setPublishedUser(std::nullopt);
    }
}

void AppleAuth::noteSignedOutByService(const DomainError& reason) {
    logLine(u"🔐 [AppleAuth] Signed out by the authentication service: "_s + reason.localizedDescription());
    setPublishedUser(std::nullopt);
    // A refresh token the service no longer takes (the emulator's answer for a deleted account,
    // a revoked session) ended the session as surely as an expiry: said the same way.
    const bool refused = reason.code() == auth::code::invalidUserToken;
    signOutMessage_ = u"Signed out: "_s +
                      userFacingMessage(refused ? DomainError(reason.domain(), auth::code::userTokenExpired,
                                                              reason.localizedDescription())
                                                : reason);
    Q_EMIT signOutMessageChanged();
}

// Taking clears the message, so each sign-out message is handed out once.
std::optional<QString> AppleAuth::takeSignOutMessage() {
    return std::exchange(signOutMessage_, std::nullopt);
}

void AppleAuth::setIsSigningIn(bool signingIn) {
    // Setting the same value twice emits only once; the other two setters follow the same rule.
    if (isSigningIn_ == signingIn)
        return;
    isSigningIn_ = signingIn;
    Q_EMIT isSigningInChanged();
}

void AppleAuth::setSignInError(std::optional<QString> error) {
    if (signInError_ == error)
        return;
    signInError_ = std::move(error);
    Q_EMIT signInErrorChanged();
}

void AppleAuth::setPublishedUser(std::optional<auth::User> user) {
    if (user_ == user)
        return;
    user_ = std::move(user);
    Q_EMIT userChanged();
}

} // namespace velmor
