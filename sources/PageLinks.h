#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace velmor {

// The page links one playlist read may follow. A link is resolved against the service's
// API address (a relative link takes its scheme and host) and followed only when it stays
// on that address's scheme, host and port, so the bearer token goes nowhere else; a link
// to an address this read already fetched ends the paging, so a looping server cannot
// keep a sheet loading forever.
class PageLinks {
public:
    enum class Verdict { follow, invalid, alreadyFetched };
    struct Next {
        Verdict verdict;
        QUrl url; // what to request, for Verdict::follow
    };

    PageLinks(QUrl apiBase, const QUrl& firstPage);

    // The verdict on a page's next link; a link to follow counts as fetched from now on.
    Next next(const QString& link);

private:
    QUrl apiBase_;
    QSet<QString> fetched_;
};

} // namespace velmor
