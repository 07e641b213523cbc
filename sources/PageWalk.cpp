/*
 * Fetches the pages of a web playlist read with a bearer token: requestFirstPage handles the first
 * page and PageWalk::read handles the later ones. read first lets PageLinks vet the link, then
 * loops. Each pass sends the request and hands a 200 body to the reader; any other result is
 * classified as retryable or final. A 401 renews the token once per walk, and a retryable failure
 * sleeps a paced delay before the next attempt. The walk's token, its fetched links and its single
 * renewal carry over between calls, so later pages must go through one PageWalk. Cancellation is
 * checked before every request and after every wait.
 */
#include "sources/PageWalk.h"

#include "platform/async/GiveWay.h"
#include "platform/errors/ErrorText.h"
#include "platform/errors/NetworkError.h"
#include "platform/http/HttpClient.h"
#include "sources/BearerRequest.h"
#include "sources/RetryAfter.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// This matches the network domain plus one code; errors of any other domain never match.
bool isNetworkError(const DomainError& error, int code) {
    return error.domain() == errordomain::network && error.code() == code;
}

// Nobody waits for the playlist any more: no further request.
void stopIfCancelled(const CancellationToken& cancel) {
    if (cancel.isCancelled())
        throw urlError(urlerror::cancelled);
}

// A fresh token from the reader's provider; none when it has none to give.
QCoro::Task<std::optional<QString>> renewedToken(std::function<QCoro::Task<QString>()> freshToken) {
    // Any failure of the provider, of whatever type, becomes no token, so the caller falls back to
    // the 401 answer instead of the provider's error.
    try {
        QCoro::Task<QString> renewing = freshToken();
        QString fresh = co_await renewing;
        co_return std::optional<QString>(std::move(fresh));
    } catch (...) {
        co_return std::nullopt;
    }
}

QString seconds(std::chrono::milliseconds delay) {
    // The delay is shown with one decimal: 2000 ms gives "2.0".
    return QString::number(static_cast<double>(delay.count()) / 1000.0, 'f', 1);
}

} // namespace

PageWalk::PageWalk(http::HttpClient& http, QUrl apiBase, const QUrl& firstPage, QString token,
                   CancellationToken cancel, PageRetryPacing pacing, PageReader reader)
    : http_(http), links_(std::move(apiBase), firstPage), token_(std::move(token)),
      cancel_(std::move(cancel)), pacing_(pacing), reader_(std::move(reader)) {}

QCoro::Task<FirstAnswer> requestFirstPage(http::HttpClient& http, QUrl url, QString token,
                                          std::function<void(const QString&)> rejectToken,
                                          std::function<QCoro::Task<QString>()> freshToken,
                                          CancellationToken cancel) {
    http::HttpResponse response = co_await http.send(bearerRequest(url, token));
    // Every status other than 401, error statuses included, goes back to the caller untouched.
    if (response.statusCode != 401)
        co_return FirstAnswer{std::move(response), std::move(token)};
    // A token revoked before it expires would otherwise fail every read until it does.
    rejectToken(token);
    QCoro::Task<std::optional<QString>> renewing = renewedToken(std::move(freshToken));
    const std::optional<QString> fresh = co_await renewing;
    stopIfCancelled(cancel);
    if (!fresh)
        co_return FirstAnswer{std::move(response), std::move(token)};
    logLine(u"🔑 Asking for page 1 again with a fresh token"_s);
    http::HttpResponse again = co_await http.send(bearerRequest(url, *fresh));
    // A fresh token that is refused too is dropped as well, but there is no third request.
    if (again.statusCode == 401)
        rejectToken(*fresh);
    co_return FirstAnswer{std::move(again), *fresh};
}

QCoro::Task<PageOutcome> PageWalk::read(int page, QString link) {
    // Nobody waits for the rest of a long playlist any more.
    stopIfCancelled(cancel_);
    logLine(u"📥 Fetching page "_s + QString::number(page) + u" of tracks..."_s);
    const PageLinks::Next target = links_.next(link);
    if (target.verdict == PageLinks::Verdict::invalid) {
        logLine(u"⚠️ Invalid next URL: "_s + link);
        co_return PageOutcome{PageOutcome::Kind::notFollowed};
    }
    if (target.verdict == PageLinks::Verdict::alreadyFetched) {
        logLine(u"⚠️ Next URL already fetched, paging stops: "_s + link);
        co_return PageOutcome{PageOutcome::Kind::notFollowed};
    }

    // This counts only attempts that ended in a failure; a 401 renewal continues before the
    // increment, so it costs no attempt.
    int attempts = 0;
    while (true) {
        stopIfCancelled(cancel_);
        // These are rebuilt on each pass, so a returned failure describes the last attempt only.
        PageOutcome failure{PageOutcome::Kind::failed};
        bool retryable = false;
        std::optional<qint64> asked; // the seconds of a Retry-After
        std::optional<http::HttpResponse> answer;
        try {
            http::HttpResponse response = co_await http_.send(bearerRequest(target.url, token_));
            answer = std::move(response);
        } catch (const DomainError& error) {
            // Cancellation surfaces as the error itself, never as a failed page.
            if (cancel_.isCancelled() || isNetworkError(error, urlerror::cancelled))
                throw;
            failure.transportFailure = std::current_exception();
            logLine(u"⚠️ Failed to fetch page "_s + QString::number(page) + u": "_s +
                    localizedDescription(failure.transportFailure));
            // The time-out has waited long enough already.
            retryable = !isNetworkError(error, urlerror::timedOut);
        }
        if (answer && answer->statusCode == 200) {
            if (reader_.accept(answer->body))
                co_return PageOutcome{PageOutcome::Kind::read};
            // A 200 whose body the reader refused is recorded as status 200 and retried like a
            // 5xx.
            failure.status = 200;
            retryable = true;
        } else if (answer) {
            const int status = answer->statusCode;
            failure.status = status;
            reader_.refused(page, *answer);
            if (status == 401) {
                reader_.rejectToken(token_);
                // A second 401 in the same walk, even on a later page, fails the page without
                // asking again.
                if (tokenRenewed_)
                    co_return failure;
                tokenRenewed_ = true;
                QCoro::Task<std::optional<QString>> renewing = renewedToken(reader_.freshToken);
                const std::optional<QString> fresh = co_await renewing;
                // Cancelled while the token was on its way: no page more.
                stopIfCancelled(cancel_);
                if (!fresh)
                    co_return failure;
                token_ = *fresh;
                logLine(u"🔑 Asking for page "_s + QString::number(page) + u" again with a fresh token"_s);
                // continue skips both the attempt count and the delay, so the page is asked for
                // again at once.
                continue;
            }
            // Other statuses, such as 403 or 404, are logged by refused and then fail the page at
            // once.
            retryable = status == 429 || (status >= 500 && status <= 599);
            if (status == 429) {
                if (const std::optional<qint64> wait =
                        retryAfterSeconds(*answer, QDateTime::currentDateTimeUtc())) {
                    // With the default of 30: a Retry-After of 31 fails the page at once, while
                    // one of 30 is waited for.
                    if (*wait > pacing_.longestRetryAfterSeconds) {
                        logLine(u"⚠️ Page "_s + QString::number(page) +
                                u" may be asked again only in "_s + QString::number(*wait) +
                                u"s: paging stops"_s);
                        co_return failure;
                    }
                    asked = wait;
                }
            }
        }
        // With the defaults (3 attempts, 2000 ms step), the sequence is: fail, wait 2.0 s, fail,
        // wait 4.0 s, fail, and the third failure is returned.
        ++attempts;
        if (!retryable || attempts >= pacing_.maxAttempts)
            co_return failure;
        // No conditional expressions in this coroutine: g++ 12 miscompiles them.
        std::chrono::milliseconds delay = pacing_.step * attempts;
        QString waiting = seconds(delay) + u's';
        if (asked) {
            // A Retry-After replaces the stepped delay: 5 seconds waits 5 times retryAfterSecond,
            // 5000 ms by default.
            delay = pacing_.retryAfterSecond * *asked;
            waiting = QString::number(*asked) + u"s as the service asks"_s;
        }
        logLine(u"⚠️ Page "_s + QString::number(page) + u" failed, waiting "_s + waiting +
                u" before retry "_s + QString::number(attempts) + u"/"_s +
                QString::number(pacing_.maxAttempts) + u"..."_s);
        // A false result means the wait was cut short by cancellation; the read then ends as
        // cancelled instead of retrying.
        if (!(co_await cancellableSleep(delay, cancel_)))
            throw urlError(urlerror::cancelled);
    }
}

} // namespace velmor
