#pragma once

#include "platform/http/HttpRequest.h"

#include <QString>

namespace velmor {

// A catalog or Web API read: "GET" with "Authorization: Bearer <token>" and
// "Accept: application/json".
http::HttpRequest bearerRequest(const QUrl& url, const QString& token);

} // namespace velmor
