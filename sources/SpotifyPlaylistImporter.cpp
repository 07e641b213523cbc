/*
 * Reads a Spotify playlist page by page. fetch gets a token and forms the playlist's address with
 * a limit of 100. It sends the first request through requestFirstPage, which is handed callbacks
 * to drop a rejected token and get another, and passes a 200 answer on to parse. parse decodes the
 * first page, then drives a PageWalk along the "next" links; the walk's reader decodes each page
 * into a record that the loop appends. Everything a read needs sits in one shared Context held by
 * the coroutines, so a read does not depend on the importer object.
 */
#include "sources/SpotifyPlaylistImporter.h"

#include "platform/config/ServiceConfig.h"
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"
#include "sources/BearerRequest.h"
#include "sources/LoggedBody.h"
#include "sources/PageWalk.h"
#include "sources/PastedLink.h"
#include "sources/ServiceAddress.h"
#include "sources/SpotifyClientCredentials.h"
#include "sources/SpotifyImportError.h"
#include "sources/SpotifyImportTokenStore.h"
#include "sources/SpotifyPageDecoder.h"
#include "sources/Utf8Text.h"

using namespace Qt::StringLiterals;

namespace velmor {

// The domains and the address are copies, but credentials and http are references: those objects
// must outlive every read.
struct SpotifyPlaylistImporter::Context {
    QString webDomain;
    QString shortLinkDomain;
    QUrl webApiUrl;
    SpotifyClientCredentials& credentials;
    http::HttpClient& http;
    PageRetryPacing pacing;
};

namespace {

QString counts(const SpotifyTrackPage& page) {
    // For example, " - 100 items, 3 null/deleted".
    return u" - "_s + QString::number(page.itemCount) + u" items, "_s + QString::number(page.nullCount) +
           u" null/deleted"_s;
}

// The first 500 characters, without splitting a character in two.
QString opening(const QString& text) {
    // left counts UTF-16 units, so unit 500 may be the first half of a surrogate pair; 500 units
    // ending in a high surrogate become 499.
    QString start = text.left(500);
    if (!start.isEmpty() && start.back().isHighSurrogate())
        start.chop(1);
    return start;
}

} // namespace

SpotifyPlaylistImporter::SpotifyPlaylistImporter(const config::ServiceConfig& config,
                                                 SpotifyClientCredentials& credentials,
                                                 http::HttpClient& http, PageRetryPacing pacing)
    : context_(std::make_shared<const Context>(Context{config.spotifyWebDomain, config.spotifyShortLinkDomain,
                                                       config.spotifyWebApiUrl, credentials, http, pacing})) {
}

std::optional<QString> SpotifyPlaylistImporter::extractPlaylistID(const QString& text) const {
    const std::optional<QStringList> segments =
        linkSegmentsOnDomains(text, {context_->webDomain, context_->shortLinkDomain});
    if (!segments)
        return std::nullopt;
    // The first "playlist" segment decides. Segments "user", "x", "playlist", "abc" give "abc";
    // "playlist" as the last segment gives nothing.
    const qsizetype at = segments->indexOf(u"playlist"_s);
    if (at < 0 || at + 1 >= segments->size())
        return std::nullopt;
    return segments->at(at + 1);
}

QCoro::Task<SpotifyPlaylistData> SpotifyPlaylistImporter::fetchPlaylist(QString playlistId,
                                                                        CancellationToken cancel) const {
    // The static coroutine gets its own copy of the shared pointer, so the Context lives as long
    // as the read.
    return fetch(context_, std::move(playlistId), std::move(cancel));
}

QCoro::Task<SpotifyPlaylistData> SpotifyPlaylistImporter::parsePlaylist(QByteArray body,
                                                                        QString token) const {
    // With no first-page address and a default cancellation token, paging starts straight from the
    // given body.
    return parse(context_, std::move(body), std::move(token), {}, {});
}

QCoro::Task<SpotifyPlaylistData> SpotifyPlaylistImporter::fetch(std::shared_ptr<const Context> context,
                                                                QString playlistId,
                                                                CancellationToken cancel) {
    // The token comes first, so its failures surface before the id is checked.
    const QString token = co_await context->credentials.getToken();

    const std::optional<QString> segment = pathSegment(playlistId);
    // An empty id, ".", or ".." cannot form the address.
    if (!segment)
        throw SpotifyImportError::invalidURL();
    QUrlQuery query;
    query.addQueryItem(u"limit"_s, u"100"_s);
    const QUrl url = serviceAddress(context->webApiUrl, u"/v1/playlists/"_s + *segment, query);
    if (!url.isValid())
        throw SpotifyImportError::invalidURL();

    // Both callbacks capture the shared Context by value, so dropping the token and getting a new
    // one still work after the importer is gone.
    QCoro::Task<FirstAnswer> asking = requestFirstPage(
        context->http, url, token,
        [context](const QString& rejected) { context->credentials.store().rejectToken(rejected); },
        [context]() { return context->credentials.getToken(); }, cancel);
    const FirstAnswer first = co_await asking;
    const http::HttpResponse& response = first.response;
    if (!response.isHttp())
        throw SpotifyImportError::invalidResponse();
    // 401 is tested before the general status check so that it keeps its own error.
    if (response.statusCode == 401)
        throw SpotifyImportError::unauthorized();
    if (response.statusCode != 200) {
        logLine(u"❌ Spotify API error: "_s + QString::number(response.statusCode));
        if (const auto body = bodyForLog(response.body))
            logLine(u"Response: "_s + *body);
        throw SpotifyImportError::invalidResponse();
    }
    SpotifyPlaylistData playlist =
        co_await parse(context, response.body, first.token, url, std::move(cancel));
    co_return playlist;
}

QCoro::Task<SpotifyPlaylistData> SpotifyPlaylistImporter::parse(std::shared_ptr<const Context> context,
                                                                QByteArray body, QString token,
                                                                QUrl firstPage, CancellationToken cancel) {
    const SpotifyFirstPage first = SpotifyPageDecoder::decodeResponse(body);
    logLine(u"📊 Playlist has "_s + QString::number(first.total) + u" total tracks"_s);
    logLine(u"📊 Next URL: "_s + first.page.next.value_or(u"nil"_s));

    QList<SpotifyPlaylistTrack> all = first.page.tracks;
    logLine(u"📥 Loaded "_s + QString::number(first.page.tracks.size()) + u" tracks from playlist (page 1)"_s +
            counts(first.page));

    // Page 1 is the body already decoded, so the walk starts at 2; the counter also names pages in
    // the log lines.
    int page = 2;
    SpotifyTrackPage decoded;
    // The reader captures decoded and page by reference. It overwrites decoded only when a page
    // decodes, its log names the page the loop is on, and returning false reports the decoding
    // failure to the walk.
    PageReader reader{
        [&decoded, &page](const QByteArray& pageBody) {
            try {
                decoded = SpotifyPageDecoder::decodePaginatedResponse(pageBody);
                return true;
            } catch (const DomainError& error) {
                logLine(u"❌ Failed to decode page "_s + QString::number(page) + u": "_s +
                        error.localizedDescription());
                // The body is logged only when strictUtf8 yields text, cut to its first 500 units.
                if (const auto text = strictUtf8(pageBody))
                    logLine(u"Response data: "_s + opening(*text));
                return false;
            }
        },
        [](int failedPage, const http::HttpResponse& response) {
            if (!response.isHttp()) {
                logLine(u"⚠️ Invalid HTTP response for page "_s + QString::number(failedPage));
                return;
            }
            logLine(u"⚠️ Failed to fetch page "_s + QString::number(failedPage) + u" - HTTP "_s +
                    QString::number(response.statusCode));
            if (const auto text = bodyForLog(response.body))
                logLine(u"Error response: "_s + *text);
        },
        [context](const QString& rejected) { context->credentials.store().rejectToken(rejected); },
        [context]() { return context->credentials.getToken(); },
    };
    // The walk gets the starting token and the cancellation token; an empty firstPage, as from
    // parsePlaylist, is passed on unchanged.
    PageWalk walk(context->http, context->webApiUrl, firstPage, token, std::move(cancel), context->pacing,
                  std::move(reader));
    bool loadedInPart = false;
    std::optional<QString> next = first.page.next;
    while (next) {
        QCoro::Task<PageOutcome> reading = walk.read(page, *next);
        const PageOutcome outcome = co_await reading;
        if (outcome.kind == PageOutcome::Kind::notFollowed)
            break;
        if (outcome.kind == PageOutcome::Kind::failed) {
            // With nothing loaded yet, the page's failure becomes the read's error. For example, a
            // first page of only local files followed by a failing page 2 throws.
            if (all.isEmpty())
                throwPageFailure<SpotifyImportError>(outcome);
            loadedInPart = true;
            break;
        }
        // decoded is read only after an outcome that was neither notFollowed nor failed, which is
        // why both are handled first.
        all.append(decoded.tracks);
        logLine(u"📥 Loaded "_s + QString::number(decoded.tracks.size()) + u" tracks from page "_s +
                QString::number(page) + u" (total: "_s + QString::number(all.size()) + u')' +
                counts(decoded));
        ++page;
        // The next link comes from the page just decoded; when it is absent, the loop ends as a
        // complete read.
        next = decoded.next;
    }

    // loadedPlaylist receives the service's total alongside the tracks actually kept, and the
    // loaded-in-part flag from the loop.
    SpotifyPlaylistData playlist = loadedPlaylist<SpotifyPlaylistData>(
        first.playlistName, first.description, std::move(all), loadedInPart, first.total);
    co_return playlist;
}

} // namespace velmor
