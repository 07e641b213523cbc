#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

namespace velmor {

// A text from a pasted link (a playlist id, a storefront) as one percent-encoded path
// segment, so that it can never change the request's path or query; nothing for a text
// that cannot be one segment (empty, "." or "..").
std::optional<QString> pathSegment(const QString& text);

// The service's API address with the path (already encoded, starting with "/") after the
// address's own path, and the query.
QUrl serviceAddress(const QUrl& base, const QString& encodedPath, const QUrlQuery& query = {});

// Whether two addresses share scheme, host and port.
bool sameOrigin(const QUrl& a, const QUrl& b);

} // namespace velmor
