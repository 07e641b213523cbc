#include "sources/PageWalk.h"

#include "platform/errors/NetworkError.h"
#include "platform/http/HttpClient.h"
#include "sources/BearerRequest.h"

using namespace Qt::StringLiterals;

namespace velmor {

PageWalk::PageWalk(http::HttpClient& http, QUrl apiBase, const QUrl& firstPage, QString token,
                   CancellationToken cancel)
    : http_(http), links_(std::move(apiBase), firstPage), token_(std::move(token)),
      cancel_(std::move(cancel)) {}

QCoro::Task<std::optional<http::HttpResponse>> PageWalk::fetch(int page, QString link) {
    // Nobody waits for the rest of a long playlist any more.
    if (cancel_.isCancelled())
        throw urlError(urlerror::cancelled);
    logLine(u"📥 Fetching page "_s + QString::number(page) + u" of tracks..."_s);
    const PageLinks::Next target = links_.next(link);
    if (target.verdict == PageLinks::Verdict::invalid) {
        logLine(u"⚠️ Invalid next URL: "_s + link);
        co_return std::nullopt;
    }
    if (target.verdict == PageLinks::Verdict::alreadyFetched) {
        logLine(u"⚠️ Next URL already fetched, paging stops: "_s + link);
        co_return std::nullopt;
    }
    http::HttpResponse response = co_await http_.send(bearerRequest(target.url, token_));
    co_return response;
}

} // namespace velmor
