/*
 * Turns pasted text into URL path segments. parsedLink rejects empty or blank-led text and
 * anything the tolerant parser finds invalid. pathSegments splits the encoded path and decodes
 * each piece. linkSegmentsOnDomains trims, parses and checks the host against the domains before
 * returning the segments.
 */
#include "sources/PastedLink.h"

namespace velmor {

std::optional<QUrl> parsedLink(const QString& text) {
    if (text.isEmpty() || text.front().isSpace())
        return std::nullopt;
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QStringList pathSegments(const QUrl& url) {
    QStringList segments;
    // Splitting the encoded form keeps an escaped slash inside its segment: "/a%2Fb/c" gives "a/b"
    // and "c".
    const QStringList encoded = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : encoded)
        segments.append(QUrl::fromPercentEncoding(segment.toLatin1()));
    return segments;
}

std::optional<QStringList> linkSegmentsOnDomains(const QString& text, const QStringList& domains) {
    const std::optional<QUrl> url = parsedLink(text.trimmed());
    if (!url)
        return std::nullopt;
    const QString host = url->host();
    const bool onDomain = std::any_of(domains.begin(), domains.end(), [&](const QString& domain) {
        // An empty domain is contained in every host, so it is skipped rather than matching
        // everything.
        return !domain.isEmpty() && host.contains(domain);
    });
    // Text with no host, such as "playlist/123", parses as a relative URL and is refused here.
    if (host.isEmpty() || !onDomain)
        return std::nullopt;
    return pathSegments(*url);
}

} // namespace velmor
