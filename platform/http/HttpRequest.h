#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <optional>
#include <utility>

namespace velmor::http {

// One request as the URL-loading client sends it. The client sets no header of its own
// beyond those of the network stack (host, length, encodings, user agent).
struct HttpRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order they are sent
    QByteArray body;

    // Replaces a header of the same name (compared without case).
    HttpRequest& withHeader(QByteArray name, QByteArray value);
    bool hasHeader(QByteArrayView name) const;
};

// The whole answer to a request.
struct HttpResponse {
    int statusCode = 0; // 0: the answer was not an HTTP response
    QByteArray body;
    QUrl url; // where the answer came from, after the redirects that were followed
    QList<std::pair<QByteArray, QByteArray>> headers; // as received

    bool isHttp() const { return statusCode > 0; }
    // The value of the first header of that name (compared without case).
    std::optional<QByteArray> header(QByteArrayView name) const;
};

} // namespace velmor::http
