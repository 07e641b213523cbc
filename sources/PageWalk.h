#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/http/HttpRequest.h"
#include "platform/log/Log.h"
#include "sources/PageLinks.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

namespace http {
class HttpClient;
}

// One read's walk through a web playlist's page links, with the token of its first
// request (a token is not renewed while paging). Whoever asked for the read may cancel it:
// no page is requested after that.
class PageWalk {
public:
    PageWalk(http::HttpClient& http, QUrl apiBase, const QUrl& firstPage, QString token,
             CancellationToken cancel);

    // Logs "📥 Fetching page <page> of tracks..." and requests the link. Nothing, with a
    // warning line, for a link the read does not follow: one that does not parse or leads
    // off the service's API address ("⚠️ Invalid next URL: <link>"), or one this read has
    // fetched already. A transport failure is thrown, and so is the cancelled one (urlerror
    // cancelled), without a request or a line, once the read was cancelled.
    QCoro::Task<std::optional<http::HttpResponse>> fetch(int page, QString link);

    const QString& token() const { return token_; }

private:
    http::HttpClient& http_;
    PageLinks links_;
    QString token_;
    CancellationToken cancel_;
};

// The record of a finished read: logs "✅ Total tracks loaded: <n>".
template <typename Playlist, typename Tracks>
Playlist loadedPlaylist(QString name, std::optional<QString> description, Tracks tracks) {
    logLine(QStringLiteral("✅ Total tracks loaded: ") + QString::number(tracks.size()));
    Playlist playlist;
    playlist.playlistName = std::move(name);
    playlist.description = std::move(description);
    playlist.trackCount = int(tracks.size());
    playlist.tracks = std::move(tracks);
    return playlist;
}

} // namespace velmor
