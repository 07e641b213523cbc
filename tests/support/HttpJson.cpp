/*
 * Sends one HTTP request synchronously. A local event loop spins until the reply finishes, then
 * its status and body are returned.
 */
#include "tests/support/HttpJson.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velmor::test {

HttpResponse httpCall(const QByteArray& method, const QUrl& url, const QByteArray& body,
                      const QList<QPair<QByteArray, QByteArray>>& headers) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // A stuck server ends the call after 30 s instead of hanging the test. With no status
    // attribute, `status` then reads 0.
    request.setTransferTimeout(30000);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QBuffer buffer;
    // The buffer lives until the loop below ends, so the request can read it throughout. An empty
    // body sends nothing and no content type.
    buffer.setData(body);
    QNetworkReply* reply = manager.sendCustomRequest(request, method, &buffer);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    reply->deleteLater();
    return response;
}

} // namespace velmor::test
