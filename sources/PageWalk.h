#pragma once

#include "platform/async/CancellationToken.h"
#include "platform/http/HttpRequest.h"
#include "platform/log/Log.h"
#include "sources/PageLinks.h"
#include "sources/PageRetryPacing.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

namespace http {
class HttpClient;
}

// What a reader does with the answers of its later pages.
struct PageReader {
    // Takes a 200 answer's body as the reader's next page: true when it decoded (the reader
    // keeps the page); false, having logged why, when it did not.
    std::function<bool(const QByteArray& body)> accept;
    // Logs an answer that is no page: not HTTP, or a status other than 200.
    std::function<void(int page, const http::HttpResponse& response)> refused;
    // Drops a token the service rejected from the reader's store.
    std::function<void(const QString& rejected)> rejectToken;
    // A fresh token from the reader's token provider; throws when none can be had.
    std::function<QCoro::Task<QString>()> freshToken;
};

// How a later page ended.
struct PageOutcome {
    enum class Kind {
        read,        // accepted by the reader
        notFollowed, // the link was not followed (logged); the read ends as a whole one
        failed,      // still failing after its retries: the read keeps what it has
    };
    Kind kind = Kind::read;
    // For a failed page: the transport failure of its last attempt, else the status of its
    // last answer (0: not HTTP, 200: a body that did not decode).
    std::exception_ptr transportFailure;
    int status = 0;
};

// A read's first page: the answer to one request with the token held, unless the service
// rejects it (a 401): the token is then dropped from the reader's store and the page asked
// for once more with a fresh one, as later pages are. The answer, and the token it was
// asked with. A transport failure is passed on; once the read was cancelled while the fresh
// token was on its way, the cancelled URL-loading error is thrown, without a further request.
struct FirstAnswer {
    http::HttpResponse response;
    QString token;
};
QCoro::Task<FirstAnswer> requestFirstPage(http::HttpClient& http, QUrl url, QString token,
                                          std::function<void(const QString& rejected)> rejectToken,
                                          std::function<QCoro::Task<QString>()> freshToken,
                                          CancellationToken cancel);

// One read's walk through a web playlist's page links, with the token of its first
// request, renewed once when the service rejects it. Whoever asked for the read may
// cancel it: no page is requested after that.
class PageWalk {
public:
    PageWalk(http::HttpClient& http, QUrl apiBase, const QUrl& firstPage, QString token,
             CancellationToken cancel, PageRetryPacing pacing, PageReader reader);

    // Logs "📥 Fetching page <page> of tracks..." and reads the link. A link the read does
    // not follow is not requested: one that does not parse or leads off the service's API
    // address ("⚠️ Invalid next URL: <link>"), or one this read has fetched already.
    //
    // A page that fails is asked for again before the read gives up on it, paced like the
    // import's rate-limit retries: a 429 after its Retry-After, in seconds or as a date (up
    // to the pacing's longest; beyond it the page fails at once), otherwise after k times
    // the pacing's step before retry k, for a 429, a 5xx, a body that does not decode, or a
    // transport failure other than the time-out; a 401 is asked again at once, once per
    // read, with a fresh token. Any other answer fails the page at once. Once the read was
    // cancelled (also while a fresh token was on its way), the cancelled URL-loading error
    // is thrown, without a further request or line.
    QCoro::Task<PageOutcome> read(int page, QString link);

    const QString& token() const { return token_; }

private:
    http::HttpClient& http_;
    PageLinks links_;
    QString token_;
    CancellationToken cancel_;
    PageRetryPacing pacing_;
    PageReader reader_;
    bool tokenRenewed_ = false;
};

// What a read that failed at a later page before it had any track fails with: the
// transport failure unchanged, else the reader's own error (unauthorized for a 401,
// invalidResponse for any other answer or a body that did not decode).
template <typename ReaderError> [[noreturn]] void throwPageFailure(const PageOutcome& failed) {
    if (failed.transportFailure)
        std::rethrow_exception(failed.transportFailure);
    if (failed.status == 401)
        throw ReaderError::unauthorized();
    throw ReaderError::invalidResponse();
}

// The record of a finished read: logs "✅ Total tracks loaded: <n>". A read that stopped
// at a failing page is marked so, with the playlist's own count of its entries when the
// service gave one.
template <typename Playlist, typename Tracks>
Playlist loadedPlaylist(QString name, std::optional<QString> description, Tracks tracks,
                        bool loadedInPart = false, std::optional<qint64> listedTotal = std::nullopt) {
    logLine(QStringLiteral("✅ Total tracks loaded: ") + QString::number(tracks.size()));
    Playlist playlist;
    playlist.playlistName = std::move(name);
    playlist.description = std::move(description);
    playlist.trackCount = int(tracks.size());
    playlist.tracks = std::move(tracks);
    playlist.loadedInPart = loadedInPart;
    playlist.listedTotal = listedTotal;
    return playlist;
}

} // namespace velmor
