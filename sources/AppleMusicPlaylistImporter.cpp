/*
 * Runs an Apple Music playlist import: the pasted link yields a playlist id and a storefront,
 * fetch builds the catalog address and asks for the first page with a developer token, and parse
 * decodes that answer and walks the further pages one by one. fetch and parse are static and take
 * a shared Context rather than this, so a running import keeps the configuration and service
 * references alive even if the importer goes away. Both the first request and the page walk get
 * callbacks that reject a refused token and ask the provider for a forced new one.
 */
#include "sources/AppleMusicPlaylistImporter.h"

#include "platform/config/ServiceConfig.h"
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"
#include "sources/AppleMusicImportError.h"
#include "sources/AppleMusicPageDecoder.h"
#include "sources/BearerRequest.h"
#include "sources/MusicKitTokenProvider.h"
#include "sources/PageWalk.h"
#include "sources/PastedLink.h"
#include "sources/ServiceAddress.h"

using namespace Qt::StringLiterals;

namespace velmor {

// Shared and read-only across every import under way; tokens and http are references, so those
// services must outlive any import that holds the context.
struct AppleMusicPlaylistImporter::Context {
    QString webDomain;
    QUrl catalogUrl;
    MusicKitTokenProvider& tokens;
    http::HttpClient& http;
    PageRetryPacing pacing;
};

AppleMusicPlaylistImporter::AppleMusicPlaylistImporter(const config::ServiceConfig& config,
                                                       MusicKitTokenProvider& tokens, http::HttpClient& http,
                                                       PageRetryPacing pacing)
    : context_(std::make_shared<const Context>(
          Context{config.appleMusicWebDomain, config.appleMusicCatalogUrl, tokens, http, pacing})) {}

std::optional<QString> AppleMusicPlaylistImporter::extractPlaylistID(const QString& text) const {
    // Only links on the configured web domain count; any other link gives no id.
    const std::optional<QStringList> segments = linkSegmentsOnDomains(text, {context_->webDomain});
    if (!segments)
        return std::nullopt;
    // The segment after "playlist" is the playlist's name; the id follows it.
    const qsizetype at = segments->indexOf(u"playlist"_s);
    if (at < 0 || at + 2 >= segments->size() || !segments->at(at + 2).startsWith(u"pl."_s))
        return std::nullopt;
    return segments->at(at + 2);
}

std::optional<QString> AppleMusicPlaylistImporter::extractStorefront(const QString& text) {
    const std::optional<QUrl> url = parsedLink(text);
    if (!url)
        return std::nullopt;
    const QStringList segments = pathSegments(*url);
    // Example: a path starting "/GB/playlist/" gives "gb"; a first segment of any other length
    // gives nothing.
    if (segments.isEmpty() || segments.first().size() != 2)
        return std::nullopt;
    return segments.first().toLower();
}

QCoro::Task<AppleMusicPlaylistData>
AppleMusicPlaylistImporter::importPlaylist(QString text, CancellationToken cancel) const {
    const std::optional<QString> playlistId = extractPlaylistID(text);
    if (!playlistId)
        throw AppleMusicImportError::missingPlaylistID();
    // Without a two-letter first segment the "us" storefront is used.
    const QString storefront = extractStorefront(text).value_or(u"us"_s);
    AppleMusicPlaylistData playlist = co_await fetch(context_, *playlistId, storefront, std::move(cancel));
    co_return playlist;
}

QCoro::Task<AppleMusicPlaylistData>
AppleMusicPlaylistImporter::fetchPlaylist(QString playlistId, QString storefront,
                                          CancellationToken cancel) const {
    return fetch(context_, std::move(playlistId), std::move(storefront), std::move(cancel));
}

QCoro::Task<AppleMusicPlaylistData> AppleMusicPlaylistImporter::parsePlaylist(QByteArray body,
                                                                              QString token) const {
    return parse(context_, std::move(body), std::move(token), {}, {});
}

QCoro::Task<AppleMusicPlaylistData> AppleMusicPlaylistImporter::fetch(std::shared_ptr<const Context> context,
                                                                      QString playlistId, QString storefront,
                                                                      CancellationToken cancel) {
    // The token is fetched before the segments are checked, so a token failure wins over a bad id.
    const QString token = co_await context->tokens.token(false);

    const std::optional<QString> storefrontSegment = pathSegment(storefront);
    const std::optional<QString> idSegment = pathSegment(playlistId);
    // Either part that pathSegment refuses ends the import with invalidURL before any request is
    // made.
    if (!storefrontSegment || !idSegment)
        throw AppleMusicImportError::invalidURL();
    QUrlQuery query;
    query.addQueryItem(u"include"_s, u"tracks"_s);
    // The tracks come embedded in the playlist answer, at most 100, with a next link for the rest.
    query.addQueryItem(u"limit[tracks]"_s, u"100"_s);
    const QUrl url = serviceAddress(
        context->catalogUrl, u"/v1/catalog/"_s + *storefrontSegment + u"/playlists/"_s + *idSegment, query);
    if (!url.isValid())
        throw AppleMusicImportError::invalidURL();

    // The callbacks capture the shared context, not this, so they stay valid while the importer is
    // destroyed mid-request.
    QCoro::Task<FirstAnswer> asking = requestFirstPage(
        context->http, url, token,
        [context](const QString& rejected) { context->tokens.rejectToken(rejected); },
        [context]() { return context->tokens.token(true); }, cancel);
    const FirstAnswer first = co_await asking;
    const http::HttpResponse& response = first.response;
    // Only a 200 goes on to decoding: 401 becomes unauthorized, and a non-HTTP answer or any other
    // status becomes invalidResponse.
    if (!response.isHttp())
        throw AppleMusicImportError::invalidResponse();
    if (response.statusCode == 401)
        throw AppleMusicImportError::unauthorized();
    if (response.statusCode != 200)
        throw AppleMusicImportError::invalidResponse();
    AppleMusicPlaylistData playlist =
        co_await parse(context, response.body, first.token, url, std::move(cancel));
    co_return playlist;
}

QCoro::Task<AppleMusicPlaylistData> AppleMusicPlaylistImporter::parse(std::shared_ptr<const Context> context,
                                                                      QByteArray body, QString token,
                                                                      QUrl firstPage,
                                                                      CancellationToken cancel) {
    // A decoding failure of the first answer throws straight out; only a decoded answer without a
    // playlist becomes invalidResponse.
    const AppleMusicFirstAnswer first = AppleMusicPageDecoder::decodeResponse(body);
    if (!first.hasPlaylist)
        throw AppleMusicImportError::invalidResponse();

    QList<AppleMusicTrack> all;
    std::optional<QString> next;
    // A playlist without a tracks relationship leaves all empty and next absent, so the paging
    // loop never runs.
    if (first.tracks) {
        all = first.tracks->tracks;
        logLine(u"📥 Loaded "_s + QString::number(all.size()) + u" tracks from playlist (page 1)"_s);
        next = first.tracks->next;
    }

    // Pages count from 2 because the first answer was page 1; decoded is filled by the reader's
    // decode callback and read after each page the walk accepts.
    int page = 2;
    AppleMusicTrackPage decoded;
    // The decode callback captures page by reference so its log names the page now being read; a
    // DomainError is logged and reported as false instead of being thrown.
    PageReader reader{
        [&decoded, &page](const QByteArray& pageBody) {
            try {
                decoded = AppleMusicPageDecoder::decodePaginatedResponse(pageBody);
                return true;
            } catch (const DomainError& error) {
                logLine(u"❌ Failed to decode page "_s + QString::number(page) + u": "_s +
                        error.localizedDescription());
                return false;
            }
        },
        [](int failedPage, const http::HttpResponse&) {
            logLine(u"⚠️ Failed to fetch page "_s + QString::number(failedPage));
        },
        [context](const QString& rejected) { context->tokens.rejectToken(rejected); },
        [context]() { return context->tokens.token(true); },
    };
    PageWalk walk(context->http, context->catalogUrl, firstPage, token, std::move(cancel), context->pacing,
                  std::move(reader));
    bool loadedInPart = false;
    while (next) {
        QCoro::Task<PageOutcome> reading = walk.read(page, *next);
        const PageOutcome outcome = co_await reading;
        // A page not followed stops the paging with what is loaded, without marking the playlist
        // as loaded in part.
        if (outcome.kind == PageOutcome::Kind::notFollowed)
            break;
        if (outcome.kind == PageOutcome::Kind::failed) {
            // A failure while nothing was loaded fails the whole import; later it keeps the tracks
            // read so far. Example: page 1 gave 100 tracks and page 2 failed, so the playlist has
            // 100 tracks and loadedInPart is true.
            if (all.isEmpty())
                throwPageFailure<AppleMusicImportError>(outcome);
            loadedInPart = true;
            break;
        }
        all.append(decoded.tracks);
        logLine(u"📥 Loaded "_s + QString::number(decoded.tracks.size()) + u" tracks from page "_s +
                QString::number(page) + u" (total: "_s + QString::number(all.size()) + u')');
        ++page;
        // An absent next link on this page ends the loop.
        next = decoded.next;
    }

    // The record takes its name, description and catalog total from the first answer, and its
    // tracks from every page gathered.
    AppleMusicPlaylistData playlist = loadedPlaylist<AppleMusicPlaylistData>(
        first.playlistName, first.description, std::move(all), loadedInPart, first.total);
    co_return playlist;
}

} // namespace velmor
