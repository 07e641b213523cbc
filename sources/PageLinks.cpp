/*
 * Decides, for each next link of one paged read, whether to follow it. fetched_ holds a
 * fragment-free, fully encoded key of every page requested, seeded with the first page. Each link
 * that is followed is added to it before it is returned.
 */
#include "sources/PageLinks.h"

#include "sources/ServiceAddress.h"

namespace velmor {

namespace {

QString key(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

} // namespace

PageLinks::PageLinks(QUrl apiBase, const QUrl& firstPage) : apiBase_(std::move(apiBase)) {
    fetched_.insert(key(firstPage));
}

PageLinks::Next PageLinks::next(const QString& link) {
    const QUrl reference(link, QUrl::TolerantMode);
    if (link.isEmpty() || !reference.isValid())
        return {Verdict::invalid, {}};
    const QUrl url = apiBase_.resolved(reference);
    if (!url.isValid() || !sameOrigin(url, apiBase_))
        return {Verdict::invalid, {}};
    // Keys drop the fragment, so "...?offset=100#a" and "...?offset=100" count as the same page.
    if (fetched_.contains(key(url)))
        return {Verdict::alreadyFetched, url};
    fetched_.insert(key(url));
    return {Verdict::follow, url};
}

} // namespace velmor
