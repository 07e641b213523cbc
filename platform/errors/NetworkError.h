#pragma once

#include "platform/errors/DomainError.h"

#include <QNetworkReply>
#include <optional>

namespace velmor {

// URL-loading codes as the rest of the program compares them.
namespace urlerror {
constexpr int unknown = -1;
constexpr int cancelled = -999;
constexpr int badURL = -1000;
constexpr int timedOut = -1001;
constexpr int unsupportedURL = -1002;
constexpr int cannotFindHost = -1003;
constexpr int cannotConnectToHost = -1004;
constexpr int networkConnectionLost = -1005;
constexpr int dnsLookupFailed = -1006;
constexpr int httpTooManyRedirects = -1007;
constexpr int badServerResponse = -1011;
constexpr int notConnectedToInternet = -1009;
constexpr int secureConnectionFailed = -1200;
} // namespace urlerror

// A URL-loading failure with its readable description ("The request timed out."); the
// fallback describes codes without a text of their own.
DomainError urlError(int code, const QString& fallback = {});

// The transport failure of a finished reply in the URL-loading domain, or nothing when
// the transfer itself worked. An HTTP error status is not a transport failure, nor is a
// redirect the request's policy did not follow (the redirect answer is the response);
// a connection lost after the status line is one (the body is incomplete).
std::optional<DomainError> transportError(const QNetworkReply& reply);

} // namespace velmor
