#pragma once

#include "platform/http/HttpRequest.h"

#include <QDateTime>
#include <QtGlobal>
#include <optional>

namespace velmor {

// The wait, in whole seconds, that an answer's "Retry-After" asks for: its delay-seconds
// form ("120"; a number too large for any clock counts as the largest), or its date form,
// an IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT"), counted from the answer's own "Date"
// when it has one (the service's clock may not be ours), else from `now`; a date already
// past asks for no wait. Nothing when the header is absent or reads as neither.
std::optional<qint64> retryAfterSeconds(const http::HttpResponse& response, const QDateTime& now);

} // namespace velmor
