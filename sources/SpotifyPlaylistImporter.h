#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/config/ServiceConfig.h"
#include "platform/http/HttpClient.h"
#include "sources/PageRetryPacing.h"
#include "sources/SpotifyClientCredentials.h"
#include "sources/SpotifyPlaylistData.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

// Reads a Spotify playlist through the Web API with the application token, following the
// page links until the whole playlist is loaded or a later page cannot be read even when
// asked again (see PageWalk). Holds no
// state between reads; each sheet keeps its own. Main thread; the pages of one read are
// fetched one after another. A read keeps what it needs, so the importer may go away
// while it runs.
class SpotifyPlaylistImporter {
public:
    // Hosts from the configuration (web and short-link domains, Web API address).
    SpotifyPlaylistImporter(const config::ServiceConfig& config, SpotifyClientCredentials& credentials,
                            http::HttpClient& http, PageRetryPacing pacing = {});

    // The id after the first "playlist" segment of a link on the web or short-link
    // domain, the text trimmed first; nothing otherwise. Never fails.
    std::optional<QString> extractPlaylistID(const QString& text) const;

    // The playlist with its tracks. Fails with the token's failure, unchanged;
    // SpotifyImportError invalidURL (no request address can be formed from the id),
    // unauthorized (401: the token is dropped from its store), invalidResponse (not HTTP
    // or another status); the transport failure; the first page's decoding failure.
    // A later page that still fails after its retries ends the paging with the tracks
    // loaded so far, the record marked as loaded in part (with the playlist's "total"); a
    // link that is not followed ends it as a whole read. Only when no track was loaded
    // before it does such a page fail the read: with its transport failure, unauthorized
    // or invalidResponse. Once cancelled, no further page is requested and the read fails
    // with the cancelled URL-loading error.
    QCoro::Task<SpotifyPlaylistData> fetchPlaylist(QString playlistId, CancellationToken cancel = {}) const;

    // The playlist from the first page's body, fetching the later pages with the token.
    QCoro::Task<SpotifyPlaylistData> parsePlaylist(QByteArray body, QString token) const;

private:
    struct Context;
    static QCoro::Task<SpotifyPlaylistData> fetch(std::shared_ptr<const Context> context, QString playlistId,
                                                  CancellationToken cancel);
    static QCoro::Task<SpotifyPlaylistData> parse(std::shared_ptr<const Context> context, QByteArray body,
                                                  QString token, QUrl firstPage, CancellationToken cancel);

    std::shared_ptr<const Context> context_;
};

} // namespace velmor
