#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace velmor::test {

struct HttpResponse {
    int status = 0; // 0: no answer
    QByteArray body;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// A blocking HTTP call for test set-up (runs a local event loop until the reply ends).
HttpResponse httpCall(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                      const QList<QPair<QByteArray, QByteArray>>& headers = {});

} // namespace velmor::test
