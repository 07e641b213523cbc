#pragma once

#include "platform/http/HttpRequest.h"

#include <QPointer>
#include <chrono>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace velmor::http {

// The program's URL-loading client: sends a request through the process's network access
// manager and waits, on the main thread, for the whole answer.
//
// Failures are thrown as DomainError in errordomain::network with the urlerror codes and
// a readable description: badURL (no valid address with a host), unsupportedURL (not
// http or https), timedOut (nothing received for the time-out, 60 s unless told),
// cancelled (the transfer was aborted), and the connection failures (refused, host not
// found, connection lost, offline, TLS). An HTTP error status is an answer, not a
// failure. A request that carries an "Authorization" header follows redirects only
// within its own origin (scheme, host and port); a redirect elsewhere is not followed and
// its answer is the response, so the credential never leaves the origin it was meant for.
//
// A call copies what it needs when it starts, so the client may go away while calls run;
// the network access manager must outlive them.
class HttpClient {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{60'000};

    explicit HttpClient(QNetworkAccessManager& network, std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<HttpResponse> send(HttpRequest request) const;

    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    static QCoro::Task<HttpResponse> perform(QPointer<QNetworkAccessManager> network,
                                             std::chrono::milliseconds timeout, HttpRequest request);

    QPointer<QNetworkAccessManager> network_;
    std::chrono::milliseconds timeout_;
};

} // namespace velmor::http
