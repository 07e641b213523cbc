/*
 * Builds the authenticated JSON read request that the catalog importers send with their bearer
 * token.
 */
#include "sources/BearerRequest.h"

namespace velmor {

http::HttpRequest bearerRequest(const QUrl& url, const QString& token) {
    http::HttpRequest request;
    request.url = url;
    request.withHeader("Authorization", "Bearer " + token.toUtf8()).withHeader("Accept", "application/json");
    return request;
}

} // namespace velmor
