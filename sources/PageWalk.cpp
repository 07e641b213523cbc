#include "sources/PageWalk.h"

#include "platform/async/GiveWay.h"
#include "platform/errors/ErrorText.h"
#include "platform/errors/NetworkError.h"
#include "platform/http/HttpClient.h"
#include "sources/BearerRequest.h"

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

bool isNetworkError(const DomainError& error, int code) {
    return error.domain() == errordomain::network && error.code() == code;
}

// The seconds of a Retry-After given as a number; nothing for a date or anything else.
std::optional<int> retryAfterSeconds(const http::HttpResponse& response) {
    const std::optional<QByteArray> value = response.header("Retry-After");
    if (!value)
        return std::nullopt;
    bool ok = false;
    const int seconds = value->trimmed().toInt(&ok);
    if (!ok || seconds < 0)
        return std::nullopt;
    return seconds;
}

QString seconds(std::chrono::milliseconds delay) {
    return QString::number(static_cast<double>(delay.count()) / 1000.0, 'f', 1);
}

} // namespace

PageWalk::PageWalk(http::HttpClient& http, QUrl apiBase, const QUrl& firstPage, QString token,
                   CancellationToken cancel, PageRetryPacing pacing, PageReader reader)
    : http_(http), links_(std::move(apiBase), firstPage), token_(std::move(token)),
      cancel_(std::move(cancel)), pacing_(pacing), reader_(std::move(reader)) {}

QCoro::Task<PageOutcome> PageWalk::read(int page, QString link) {
    // Nobody waits for the rest of a long playlist any more.
    if (cancel_.isCancelled())
        throw urlError(urlerror::cancelled);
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

    int attempts = 0;
    while (true) {
        PageOutcome failure{PageOutcome::Kind::failed};
        bool retryable = false;
        std::optional<int> asked; // the seconds of a Retry-After
        std::optional<http::HttpResponse> answer;
        try {
            http::HttpResponse response = co_await http_.send(bearerRequest(target.url, token_));
            answer = std::move(response);
        } catch (const DomainError& error) {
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
            failure.status = 200;
            retryable = true;
        } else if (answer) {
            const int status = answer->statusCode;
            failure.status = status;
            reader_.refused(page, *answer);
            if (status == 401) {
                reader_.rejectToken(token_);
                if (tokenRenewed_)
                    co_return failure;
                tokenRenewed_ = true;
                std::optional<QString> fresh;
                try {
                    QCoro::Task<QString> renewing = reader_.freshToken();
                    fresh = co_await renewing;
                } catch (...) {
                }
                if (!fresh)
                    co_return failure;
                token_ = *fresh;
                logLine(u"🔑 Asking for page "_s + QString::number(page) + u" again with a fresh token"_s);
                continue;
            }
            retryable = status == 429 || (status >= 500 && status <= 599);
            if (status == 429) {
                if (const std::optional<int> wait = retryAfterSeconds(*answer)) {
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
        ++attempts;
        if (!retryable || attempts >= pacing_.maxAttempts)
            co_return failure;
        // No conditional expressions in this coroutine: g++ 12 miscompiles them.
        std::chrono::milliseconds delay = pacing_.step * attempts;
        QString waiting = seconds(delay) + u's';
        if (asked) {
            delay = pacing_.retryAfterSecond * *asked;
            waiting = QString::number(*asked) + u"s as the service asks"_s;
        }
        logLine(u"⚠️ Page "_s + QString::number(page) + u" failed, waiting "_s + waiting +
                u" before retry "_s + QString::number(attempts) + u"/"_s +
                QString::number(pacing_.maxAttempts) + u"..."_s);
        if (!(co_await cancellableSleep(delay, cancel_)))
            throw urlError(urlerror::cancelled);
    }
}

} // namespace velmor
