/*
 * Runs one browser sign-in that completes once. start connects to the channel's urlReceived, arms
 * the time-out and opens the authorization address. receive filters callbacks by scheme and state.
 * complete is the one exit shared by success, cancel, time-out and browser failure. It runs only
 * once, stopping the timer, dropping the channel connection and calling the completion taken out
 * of the member.
 */
#include "platform/websession/WebAuthSession.h"

#include "platform/log/Log.h"
#include "platform/log/Redaction.h"
#include "platform/websession/BrowserLauncher.h"
#include "platform/websession/InstanceChannel.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace velmor::websession {

namespace {

// The "state" item of the callback's query, else of its fragment.
QString callbackState(const QUrl& url) {
    // The query wins. The fragment is looked at only when the query has no state; for example, a
    // callback ending in #state=abc&code=1 yields abc.
    const QUrlQuery query(url);
    if (query.hasQueryItem(u"state"_s))
        return query.queryItemValue(u"state"_s, QUrl::FullyDecoded);
    return QUrlQuery(url.fragment(QUrl::FullyEncoded)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
}

} // namespace

WebAuthSession::WebAuthSession(QUrl authorizationUrl, QString callbackScheme, QString expectedState,
                               InstanceChannel& channel, Completion completion, QObject* parent)
    : QObject(parent), authorizationUrl_(std::move(authorizationUrl)), scheme_(std::move(callbackScheme)),
      expectedState_(std::move(expectedState)), channel_(&channel), completion_(std::move(completion)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        logLine(u"⏱️ [WebAuthSession] Sign-in timed out"_s);
        complete(std::nullopt, DomainError(errorDomain, canceledLogin, u"The sign-in timed out."_s));
    });
}

WebAuthSession::~WebAuthSession() = default;

bool WebAuthSession::start() {
    // A second start returns false and leaves the running session untouched.
    if (started_) {
        return false;
    }
    started_ = true;
    // channel_ is a QPointer. If the channel is gone, no callback can arrive, and only the timer
    // or cancel can end the session.
    if (channel_)
        connect(channel_, &InstanceChannel::urlReceived, this, &WebAuthSession::receive);
    timer_.start(timeout_);
    const auto failBrowser = [this] {
        complete(std::nullopt,
                 DomainError(errorDomain, browserFailed, u"The web browser could not be opened."_s));
    };
    const bool opened =
        opener_ ? opener_(authorizationUrl_) : BrowserLauncher::open(authorizationUrl_, this, failBrowser);
    if (!opened) {
        // Completed on the next turn, so the caller has finished starting first.
        QTimer::singleShot(0, this, failBrowser);
    }
    return true;
}

void WebAuthSession::cancel() {
    if (started_ && !completed_)
        complete(std::nullopt, DomainError(errorDomain, canceledLogin, u"The sign-in was cancelled."_s));
}

void WebAuthSession::receive(const QUrl& url) {
    // The scheme is compared without regard to case. Callbacks of another scheme are dropped
    // without a log line.
    if (completed_ || url.scheme().compare(scheme_, Qt::CaseInsensitive) != 0)
        return;
    // An empty expected state rejects every callback, so such a session ends only with an error.
    // The logged address is redacted.
    if (expectedState_.isEmpty() || callbackState(url) != expectedState_) {
        logLine(u"⚠️ [WebAuthSession] Ignored a callback whose state does not match: "_s +
                redactedUrl(url));
        return;
    }
    complete(url, std::nullopt);
}

void WebAuthSession::complete(std::optional<QUrl> callback, std::optional<DomainError> error) {
    if (completed_)
        return;
    completed_ = true;
    timer_.stop();
    // Without the disconnect, later callbacks would still reach receive, which completed_ would
    // then have to turn away.
    if (channel_)
        disconnect(channel_, nullptr, this, nullptr);
    // std::exchange empties the member before the call, so a completion that re-enters the session
    // finds nothing left to call.
    if (const Completion completion = std::exchange(completion_, nullptr))
        completion(std::move(callback), std::move(error));
}

} // namespace velmor::websession
