#include "platform/http/HttpClient.h"

#include "platform/errors/NetworkError.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

using namespace Qt::StringLiterals;

namespace velmor::http {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        // A reply dropped before its end (the awaiting call went away) stops its transfer.
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

} // namespace

HttpClient::HttpClient(QNetworkAccessManager& network, std::chrono::milliseconds timeout)
    : network_(&network), timeout_(timeout) {}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) const {
    return perform(network_, timeout_, std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::perform(QPointer<QNetworkAccessManager> network,
                                              std::chrono::milliseconds timeout, HttpRequest request) {
    const QUrl& url = request.url;
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        throw urlError(urlerror::badURL);
    if (url.scheme() != u"https"_s && url.scheme() != u"http"_s)
        throw urlError(urlerror::unsupportedURL);
    if (!network)
        throw urlError(urlerror::notConnectedToInternet);

    QNetworkRequest outgoing(url);
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          request.hasHeader("Authorization") ? QNetworkRequest::SameOriginRedirectPolicy
                                                             : QNetworkRequest::NoLessSafeRedirectPolicy);
    // The idle timer below ends a silent transfer as a time-out; the network stack's own
    // transfer time-out (which reads as a cancel) must not come first.
    outgoing.setTransferTimeout(int(timeout.count()) + 5000);

    ReplyPtr reply(network->sendCustomRequest(outgoing, request.method, request.body));
    QNetworkReply* raw = reply.get();

    // Like the time-out of the platform's URL loading: the time allowed without any data.
    bool timedOut = false;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(timeout);
    QObject::connect(&idle, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    const auto progress = [&idle] { idle.start(); };
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, progress);
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, progress);
    idle.start();

    co_await raw;
    idle.stop();

    if (timedOut)
        throw urlError(urlerror::timedOut);
    if (auto failure = transportError(*raw))
        throw *failure;

    HttpResponse response;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.statusCode = status.isValid() ? status.toInt() : 0;
    // A reply that ended in an error but still counts as an answer (a redirect not followed)
    // may have closed its body.
    if (raw->isOpen())
        response.body = raw->readAll();
    response.url = raw->url();
    for (const QNetworkReply::RawHeaderPair& header : raw->rawHeaderPairs())
        response.headers.append({header.first, header.second});
    co_return response;
}

} // namespace velmor::http
