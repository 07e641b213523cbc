/*
 * Client of a token-based authentication service over HTTP. It signs users in anonymously or with
 * an Apple credential, links and deletes accounts, signs out, and hands out ID tokens renewed
 * through the secure-token endpoint. Every request goes through post, which turns transport
 * failures, non-2xx answers and non-object bodies into DomainErrors. New sessions are made only by
 * adopt and cleared only by signOut. Both queue the user and refresh token for the store and
 * notify listeners. Coroutines re-check the session's uid after each await, because the user may
 * have changed meanwhile.
 */
#include "platform/auth/AuthClient.h"

#include "platform/auth/AuthErrors.h"
#include "platform/auth/MemorySessionStore.h"
#include "platform/errors/NetworkError.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace velmor::auth {

namespace {

// These are the content types for the JSON bodies sent to the toolkit and for the form body of the
// token refresh.
constexpr const char* jsonType = "application/json";
constexpr const char* formType = "application/x-www-form-urlencoded";
// An ID token this close to its expiry is refreshed before it is handed out.
constexpr qint64 refreshMarginSecs = 300;

// Thrown when a success answer lacks a field it needs, or when the body is not a JSON object.
DomainError unexpectedResponse() {
    return DomainError(errordomain::auth, code::internalError,
                       u"The authentication service sent an unexpected response."_s);
}

// Only the user fields and the refresh token are stored, not the ID token. A restored session
// therefore has to refresh on its first idToken call.
QByteArray sessionJson(const User& user, const QString& refreshToken) {
    return QJsonDocument(QJsonObject{{u"uid"_s, user.uid},
                                     {u"isAnonymous"_s, user.isAnonymous},
                                     {u"email"_s, user.email},
                                     {u"refreshToken"_s, refreshToken}})
        .toJson(QJsonDocument::Compact);
}

// The postBody of signInWithIdp: form-encoded, every value percent-encoded.
QString idpPostBody(const AppleCredential& credential) {
    QUrlQuery query;
    const auto encoded = [](const QString& value) {
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    query.addQueryItem(u"id_token"_s, encoded(credential.idToken));
    query.addQueryItem(u"providerId"_s, u"apple.com"_s);
    if (!credential.rawNonce.isEmpty())
        query.addQueryItem(u"nonce"_s, encoded(credential.rawNonce));
    return query.toString(QUrl::FullyEncoded);
}

// The API key goes in the query string of every request, for both the toolkit endpoint and the
// token endpoint.
QUrlQuery keyQuery(const QString& apiKey) {
    QUrlQuery query;
    query.addQueryItem(u"key"_s, apiKey);
    return query;
}

// Built outside the coroutines: g++ 12 mishandles aggregate temporaries in coroutine frames.
AppleCredential credentialOf(const QString& idToken, const QString& rawNonce) {
    AppleCredential credential;
    credential.idToken = idToken;
    credential.rawNonce = rawNonce;
    return credential;
}

// Wraps a transport failure as an auth networkError. The transport error's domain and code are
// kept in info under the underlying-error keys.
DomainError networkFailure(const DomainError& transport) {
    QVariantMap info;
    info.insert(u"NSUnderlyingErrorDomain"_s, transport.domain());
    info.insert(u"NSUnderlyingErrorCode"_s, transport.code());
    return DomainError(errordomain::auth, code::networkError, u"A network error occurred."_s, info);
}

} // namespace

AuthClient::Session AuthClient::makeSession(const QString& uid, bool isAnonymous, const QString& email,
                                            const QString& idToken, const QString& refreshToken,
                                            qint64 expiresIn) {
    Session session;
    session.user.uid = uid;
    session.user.isAnonymous = isAnonymous;
    session.user.email = email;
    session.idToken = idToken;
    session.refreshToken = refreshToken;
    // A missing or non-positive expiresIn counts as 3600 seconds, so 0 gives an expiry one hour
    // from now. Without an ID token, expiresAt stays invalid, and idToken reads that as no time
    // left.
    if (!idToken.isEmpty())
        session.expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresIn > 0 ? expiresIn : 3600);
    return session;
}

AuthClient::AuthClient(AuthEndpoints endpoints, QNetworkAccessManager& network,
                       std::unique_ptr<SessionStore> store, QObject* parent)
    : QObject(parent), endpoints_(std::move(endpoints)), network_(network), store_(std::move(store)) {
    // A null store is replaced here, so store_ is never null when load and save are called.
    if (!store_)
        store_ = std::make_unique<MemorySessionStore>();
}

AuthClient::~AuthClient() = default;

QCoro::Task<void> AuthClient::restoreSession() {
    const std::optional<QByteArray> stored = co_await store_->load();
    // Nothing happens when nothing is stored, or when a sign-in already set a session during the
    // load. A restored session never overwrites a newer one.
    if (!stored || session_)
        co_return;
    const QJsonObject object = QJsonDocument::fromJson(*stored).object();
    const QString uid = object.value(u"uid"_s).toString();
    const QString refreshToken = object.value(u"refreshToken"_s).toString();
    if (uid.isEmpty() || refreshToken.isEmpty())
        co_return;
    // A missing isAnonymous field reads as true.
    const bool isAnonymous = object.value(u"isAnonymous"_s).toBool(true);
    const QString email = object.value(u"email"_s).toString();
    // The session is adopted with no ID token and expiresIn 0, so the first idToken call refreshes
    // before it hands a token out.
    adopt(uid, isAnonymous, email, QString(), refreshToken, 0);
}

std::optional<User> AuthClient::currentUser() const {
    if (!session_)
        return std::nullopt;
    return session_->user;
}

QCoro::Task<std::optional<QString>> AuthClient::idToken(bool forceRefresh) {
    if (!session_)
        co_return std::nullopt;
    // Returns the seconds until expiry: 0 with no token or no expiry, and negative once the token
    // has expired.
    const auto secondsLeft = [this] {
        return session_->idToken.isEmpty() || !session_->expiresAt.isValid()
                   ? qint64(0)
                   : QDateTime::currentDateTimeUtc().secsTo(session_->expiresAt);
    };
    // A token that a service reported through tokenRejected is refreshed even when it has not
    // expired.
    const bool refused = !rejectedToken_.isEmpty() && session_->idToken == rejectedToken_;
    // For example, a token expiring in 301 seconds is handed out as it is. At 300 seconds or
    // fewer, or when forced, it is refreshed first.
    if (!forceRefresh && !refused && secondsLeft() > refreshMarginSecs) {
        // Copied first: the task's return moves from what it is given.
        QString token = session_->idToken;
        co_return token;
    }
    const QString uid = session_->user.uid;
    const bool refreshed = co_await refresh();
    // If the user signed out or was replaced during the refresh, no token is given for the new
    // state.
    if (!session_ || session_->user.uid != uid)
        co_return std::nullopt;
    // A refresh that could not be made (the service out of reach, a laptop just woken) leaves
    // the held token good until it expires, unless a service has refused it already.
    if (refreshed || (secondsLeft() > 0 && session_->idToken != rejectedToken_)) {
        QString token = session_->idToken;
        co_return token;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AuthClient::confirmAccount() {
    if (!session_)
        co_return false;
    const QString uid = session_->user.uid;
    // A check for the same uid made within accountCheckIntervalMs counts as confirmed, with no
    // request.
    const bool checkedLately = accountCheckedUid_ == uid && accountCheckedAt_.isValid() &&
                               accountCheckedAt_.elapsed() < accountCheckIntervalMs;
    if (checkedLately)
        co_return true;
    // Counted from the question, not the answer: out of reach, the next writes within the
    // minute do not wait for the service again.
    accountCheckedUid_ = uid;
    accountCheckedAt_.start();
    // Bounded by accountCheckTimeoutMs rather than post's default transfer timeout.
    co_await refresh(accountCheckTimeoutMs);
    // The renewal signs out a user the service says is gone; any other failure leaves it.
    co_return session_ && session_->user.uid == uid;
}

// Only the token now held can be marked, so a stale token reported after a refresh is ignored. The
// mark is cleared by the next successful refresh or by sign-out.
void AuthClient::tokenRejected(const QString& token) {
    if (session_ && !token.isEmpty() && session_->idToken == token)
        rejectedToken_ = token;
}

AuthClient::ListenerHandle AuthClient::addStateDidChangeListener(StateListener listener) {
    const ListenerHandle handle = nextHandle_++;
    listeners_.emplace(handle, std::move(listener));
    // The new listener gets the current user once, from the event loop rather than inside this
    // call. Removing the listener before then skips that call.
    QTimer::singleShot(0, this, [this, handle] {
        const auto found = listeners_.find(handle);
        if (found != listeners_.end()) {
            // The function is copied before the call, so a listener that removes itself does not
            // destroy the function that is running.
            const StateListener call = found->second;
            call(currentUser());
        }
    });
    return handle;
}

void AuthClient::removeStateDidChangeListener(ListenerHandle handle) {
    listeners_.erase(handle);
}

QCoro::Task<User> AuthClient::signInAnonymously() {
    const QJsonObject answer = co_await post(
        toolkitUrl(u"signUp"_s), QByteArray(R"({"returnSecureToken":true})"), QByteArray(jsonType));
    const QString uid = answer.value(u"localId"_s).toString();
    const QString idToken = answer.value(u"idToken"_s).toString();
    const QString refreshToken = answer.value(u"refreshToken"_s).toString();
    if (uid.isEmpty() || idToken.isEmpty() || refreshToken.isEmpty())
        throw unexpectedResponse();
    // expiresIn arrives as a string. An unparsable value gives 0, which makeSession turns into
    // 3600 seconds.
    const qint64 expiresIn = answer.value(u"expiresIn"_s).toString().toLongLong();
    adopt(uid, true, QString(), idToken, refreshToken, expiresIn);
    User user = session_->user; // copied: the task's return moves from what it is given
    co_return user;
}

QCoro::Task<User> AuthClient::signIn(AppleCredential credential) {
    User user = co_await signInWithIdp(std::move(credential), QString());
    co_return user;
}

// Links by sending the signed-in user's current ID token with the credential. Fails with
// userNotFound when no token can be obtained.
QCoro::Task<User> AuthClient::link(AppleCredential credential) {
    const std::optional<QString> token = co_await idToken(false);
    if (!token)
        throw DomainError(errordomain::auth, code::userNotFound, u"No user is signed in."_s);
    User user = co_await signInWithIdp(std::move(credential), *token);
    co_return user;
}

QCoro::Task<User> AuthClient::signInWithIdp(AppleCredential credential, QString linkIdToken) {
    QJsonObject request;
    request.insert(u"postBody"_s, idpPostBody(credential));
    request.insert(u"requestUri"_s, u"http://localhost"_s);
    request.insert(u"returnIdpCredential"_s, true);
    request.insert(u"returnSecureToken"_s, true);
    if (!linkIdToken.isEmpty())
        request.insert(u"idToken"_s, linkIdToken);
    // The uid is taken before the request, so the answer can be checked against the user who asked
    // for the link.
    const QString linkedUid = linkIdToken.isEmpty() || !session_ ? QString() : session_->user.uid;

    const QJsonObject answer =
        co_await post(toolkitUrl(u"signInWithIdp"_s), QJsonDocument(request).toJson(QJsonDocument::Compact),
                      QByteArray(jsonType));
    const QString errorMessage = answer.value(u"errorMessage"_s).toString();
    if (!errorMessage.isEmpty()) {
        QVariantMap info;
        // When the Apple identity already belongs to another account, the error carries a
        // credential for signing in instead. It uses the service's oauthIdToken when the answer
        // has one.
        if (codeForServiceError(errorMessage) == code::credentialAlreadyInUse) {
            const QString updated = answer.value(u"oauthIdToken"_s).toString();
            const AppleCredential carried =
                credentialOf(updated.isEmpty() ? credential.idToken : updated, credential.rawNonce);
            info.insert(updatedCredentialKey, QVariant::fromValue(carried));
        }
        throw serviceError(errorMessage, info);
    }
    // An account that needs confirmation is thrown as a service error, not signed in.
    if (answer.value(u"needConfirmation"_s).toBool())
        throw serviceError(u"NEED_CONFIRMATION"_s);

    const QString uid = answer.value(u"localId"_s).toString();
    const QString idToken = answer.value(u"idToken"_s).toString();
    const QString refreshToken = answer.value(u"refreshToken"_s).toString();
    if (uid.isEmpty() || idToken.isEmpty() || refreshToken.isEmpty())
        throw unexpectedResponse();
    if (!linkedUid.isEmpty() && (!session_ || session_->user.uid != linkedUid))
        // The user signed out or changed while the link was under way: keep what is current.
        throw DomainError(errordomain::auth, code::userNotFound,
                          u"The signed-in user changed during the link."_s);
    const qint64 expiresIn = answer.value(u"expiresIn"_s).toString().toLongLong();
    const QString email = answer.value(u"email"_s).toString();
    // A user signed in or linked through Apple is stored as not anonymous.
    adopt(uid, false, email, idToken, refreshToken, expiresIn);
    User user = session_->user; // copied: the task's return moves from what it is given
    co_return user;
}

void AuthClient::signOut() {
    if (!session_)
        return;
    // Also clears the rejection mark. It queues an empty value for the store and notifies
    // listeners.
    session_.reset();
    rejectedToken_.clear();
    persist();
    notify();
}

QCoro::Task<bool> AuthClient::deleteUser() {
    const std::optional<QString> token = co_await idToken(false);
    if (!token)
        throw DomainError(errordomain::auth, code::userNotFound, u"No user is signed in."_s);
    // session_ is set here, because idToken only returns a token while a session exists and no
    // await comes between.
    const QString uid = session_->user.uid;
    QJsonObject request;
    request.insert(u"idToken"_s, *token);
    bool deletedNow = true;
    try {
        co_await post(toolkitUrl(u"delete"_s), QJsonDocument(request).toJson(), QByteArray(jsonType));
    } catch (const DomainError& error) {
        if (error.domain() != errordomain::auth || error.code() != code::userNotFound)
            throw;
        // A userNotFound answer means the account is already gone. The user is still signed out,
        // but the call returns false.
        deletedNow = false;
    }
    // Signs out only the deleted user. Someone who signed in during the request stays signed in.
    if (session_ && session_->user.uid == uid)
        signOut();
    co_return deletedNow;
}

QCoro::Task<bool> AuthClient::refresh(int timeoutMs) {
    if (!session_)
        co_return false;
    const QString uid = session_->user.uid;
    QUrlQuery form;
    form.addQueryItem(u"grant_type"_s, u"refresh_token"_s);
    form.addQueryItem(u"refresh_token"_s,
                      QString::fromLatin1(QUrl::toPercentEncoding(session_->refreshToken)));
    QUrl url = endpoints_.secureToken;
    url.setPath(url.path() + u"/v1/token"_s);
    url.setQuery(keyQuery(endpoints_.apiKey));
    try {
        const QJsonObject answer =
            co_await post(url, form.toString(QUrl::FullyEncoded).toLatin1(), QByteArray(formType), timeoutMs);
        // The answer is dropped when the user changed during the request, so a token never lands
        // on another user's session.
        if (!session_ || session_->user.uid != uid)
            co_return false;
        const QString idToken = answer.value(u"id_token"_s).toString();
        if (idToken.isEmpty())
            co_return false;
        session_->idToken = idToken;
        // A fresh token also clears the rejection and counts as an account check, so
        // confirmAccount does not ask again within the interval.
        rejectedToken_.clear();
        accountCheckedUid_ = uid;
        accountCheckedAt_.start();
        const QString refreshToken = answer.value(u"refresh_token"_s).toString();
        // Only a changed refresh token is persisted. The ID token itself is never stored.
        if (!refreshToken.isEmpty() && refreshToken != session_->refreshToken) {
            session_->refreshToken = refreshToken;
            persist();
        }
        const qint64 expiresIn = answer.value(u"expires_in"_s).toString().toLongLong();
        session_->expiresAt = QDateTime::currentDateTimeUtc().addSecs(expiresIn > 0 ? expiresIn : 3600);
        co_return true;
    } catch (const DomainError& error) {
        // A user deleted or disabled elsewhere, or a revoked session, is signed out here too.
        const int c = error.code();
        // Only account-level errors sign the user out. Network failures and other errors leave the
        // session, and idToken keeps using the held token until it expires.
        if (session_ && session_->user.uid == uid &&
            (c == code::userNotFound || c == code::userDisabled || c == code::invalidUserToken ||
             c == code::userTokenExpired)) {
            Q_EMIT signedOutByService(error);
            signOut();
        }
        co_return false;
    }
}

QCoro::Task<QJsonObject> AuthClient::post(QUrl url, QByteArray body, QByteArray contentType, int timeoutMs) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // A stalled transfer is aborted after timeoutMs and comes back as a transport error.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network_.post(request, body);
    co_await reply;
    // The reply is deleted later on every path, including the throws below.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    if (const auto failure = transportError(*reply))
        throw networkFailure(*failure);
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // For a non-2xx status, the service's error.message becomes a mapped service error. Without a
    // message, an internalError naming the status is thrown, e.g. "HTTP 503.".
    if (status < 200 || status >= 300) {
        const QString message = document.object().value(u"error"_s).toObject().value(u"message"_s).toString();
        if (message.isEmpty())
            throw DomainError(errordomain::auth, code::internalError,
                              u"The authentication service answered HTTP "_s + QString::number(status) +
                                  u'.');
        throw serviceError(message);
    }
    if (!document.isObject())
        throw unexpectedResponse();
    co_return document.object();
}

QUrl AuthClient::toolkitUrl(const QString& method) const {
    QUrl url = endpoints_.identityToolkit;
    // For example, the method signUp gives the identityToolkit path plus /v1/accounts:signUp, with
    // the key query added.
    url.setPath(url.path() + u"/v1/accounts:"_s + method);
    url.setQuery(keyQuery(endpoints_.apiKey));
    return url;
}

void AuthClient::adopt(const QString& uid, bool isAnonymous, const QString& email, const QString& idToken,
                       const QString& refreshToken, qint64 expiresIn) {
    const std::optional<User> before = currentUser();
    session_ = makeSession(uid, isAnonymous, email, idToken, refreshToken, expiresIn);
    persist();
    // Listeners hear only of a changed user. Signing in again as the same user with new tokens
    // persists the session but notifies no one.
    if (before != session_->user)
        notify();
}

void AuthClient::notify() {
    const std::optional<User> user = currentUser();
    // A listener may add or remove listeners; call the ones registered now.
    std::vector<ListenerHandle> handles;
    for (const auto& [handle, listener] : listeners_)
        handles.push_back(handle);
    for (const ListenerHandle handle : handles) {
        const auto found = listeners_.find(handle);
        if (found != listeners_.end()) {
            const StateListener call = found->second;
            call(user);
        }
    }
    // Emitted after every listener has run.
    Q_EMIT userChanged();
}

void AuthClient::persist() {
    // The store completes on its own; a failing keychain leaves the session in memory.
    pendingSave_ = session_ ? sessionJson(session_->user, session_->refreshToken) : QByteArray();
    // A drain that is already running picks up the new value on its next turn. Otherwise a new
    // drain starts here and is not awaited.
    if (!saving_)
        drainSaves();
}

// Writes the latest session value until none is pending; only the newest one matters.
QCoro::Task<void> AuthClient::drainSaves() {
    saving_ = true;
    // Each turn takes the newest value. If A, B and C are queued during one save, only C is
    // written next.
    while (pendingSave_) {
        QByteArray value = std::move(*pendingSave_);
        pendingSave_.reset();
        co_await store_->save(std::move(value));
    }
    saving_ = false;
    // Emitted once nothing is pending; flushSessionStore waits for this signal.
    Q_EMIT sessionStored();
}

QCoro::Task<void> AuthClient::flushSessionStore() {
    // Loops because a value queued after the signal starts another drain. Returns at once when
    // nothing is pending.
    while (saving_ || pendingSave_)
        co_await qCoro(this, &AuthClient::sessionStored);
}

} // namespace velmor::auth
