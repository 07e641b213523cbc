/*
 * Builds request addresses from a configured base and percent-encoded path segments, and compares
 * two addresses' scheme, host and port.
 */
#include "sources/ServiceAddress.h"

using namespace Qt::StringLiterals;

namespace velmor {

std::optional<QString> pathSegment(const QString& text) {
    if (text.isEmpty() || text == u"."_s || text == u".."_s)
        return std::nullopt;
    // toPercentEncoding keeps only unreserved characters, so "a/b?c" becomes "a%2Fb%3Fc" and stays
    // one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QUrl serviceAddress(const QUrl& base, const QString& encodedPath, const QUrlQuery& query) {
    QUrl url = base;
    QString basePath = base.path(QUrl::FullyEncoded);
    // Without the chop, a base ending in "/" would give "//v1/...".
    if (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + encodedPath, QUrl::StrictMode);
    url.setQuery(query);
    return url;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == u"https"_s ? 443 : 80; };
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

} // namespace velmor
