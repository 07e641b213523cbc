#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/config/ServiceConfig.h"
#include "platform/http/HttpClient.h"
#include "sources/AppleMusicPlaylistData.h"
#include "sources/MusicKitTokenProvider.h"
#include "sources/PageRetryPacing.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

// Reads an Apple Music playlist link into its tracks from the catalog web API, with a
// developer token of the music token provider, following the catalog's page links until
// every track is loaded. Holds no state between imports; each sheet keeps its own. Main
// thread; the pages of one import are fetched one after another. An import keeps what it
// needs, so the importer may go away while it runs.
class AppleMusicPlaylistImporter {
public:
    // Hosts from the configuration (web domain, catalog API address).
    AppleMusicPlaylistImporter(const config::ServiceConfig& config, MusicKitTokenProvider& tokens,
                               http::HttpClient& http, PageRetryPacing pacing = {});

    // The playlist of a link as the DJ pasted it. Fails with AppleMusicImportError
    // missingPlaylistID (no id in the link), invalidURL, unauthorized (401: the token is
    // dropped from the provider), invalidResponse (not HTTP, another status, or no
    // playlist in the answer); the token provider's failure, the transport failure or the
    // first answer's decoding failure, unchanged. A further page that still fails after
    // its retries (see PageWalk) ends the paging with the tracks loaded so far, the record
    // marked as loaded in part (with the catalog's count when it gave one); only when no
    // track was loaded before it does it fail the import: with its transport failure,
    // unauthorized or invalidResponse. Once cancelled, no further page is requested and the
    // import fails with the cancelled URL-loading error.
    QCoro::Task<AppleMusicPlaylistData> importPlaylist(QString text, CancellationToken cancel = {}) const;

    // The "pl." id two segments after the first "playlist" segment of a link on the web
    // domain, the text trimmed first; nothing otherwise.
    std::optional<QString> extractPlaylistID(const QString& text) const;
    // The link's first path segment in lower case when it has two characters, the text
    // not trimmed; nothing otherwise.
    static std::optional<QString> extractStorefront(const QString& text);

    QCoro::Task<AppleMusicPlaylistData> fetchPlaylist(QString playlistId, QString storefront,
                                                      CancellationToken cancel = {}) const;
    // The playlist from the first answer's body, fetching the further pages with the token.
    QCoro::Task<AppleMusicPlaylistData> parsePlaylist(QByteArray body, QString token) const;

private:
    struct Context;
    static QCoro::Task<AppleMusicPlaylistData> fetch(std::shared_ptr<const Context> context,
                                                     QString playlistId, QString storefront,
                                                     CancellationToken cancel);
    static QCoro::Task<AppleMusicPlaylistData> parse(std::shared_ptr<const Context> context, QByteArray body,
                                                     QString token, QUrl firstPage, CancellationToken cancel);

    std::shared_ptr<const Context> context_;
};

} // namespace velmor
