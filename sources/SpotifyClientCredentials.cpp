/*
 * Obtains and caches an application access token from Spotify's accounts service. getToken
 * consults the token store. When the store holds no valid token, getToken runs requestToken, which
 * fetches the credentials, posts the client-credentials grant and stores the returned token with
 * its lifetime. The store is the only shared state. The playlist importer drops rejected tokens
 * from it, so the next getToken asks again.
 */
#include "sources/SpotifyClientCredentials.h"

#include "platform/config/ServiceConfig.h"
#include "platform/http/HttpClient.h"
#include "platform/instance/SharedInstance.h"
#include "platform/json/JsonObjectReader.h"
#include "platform/log/Log.h"
#include "sources/LoggedBody.h"
#include "sources/ServiceAddress.h"
#include "sources/SpotifyClientCredentialsError.h"
#include "sources/SpotifyImportTokenStore.h"

using namespace Qt::StringLiterals;

namespace velmor {

SpotifyClientCredentials::SpotifyClientCredentials(http::HttpClient& http, SpotifyImportTokenStore& store,
                                                   QUrl accountsUrl, SpotifyCredentialSource credentials)
    : http_(http), store_(store), accountsUrl_(std::move(accountsUrl)), credentials_(std::move(credentials)) {
}

SpotifyClientCredentials& SpotifyClientCredentials::shared() {
    return SharedInstance<SpotifyClientCredentials>::get(u"SpotifyClientCredentials");
}

QCoro::Task<QString> SpotifyClientCredentials::getToken() {
    // A token past its expiry counts as invalid here, so the request runs again.
    if (!store_.isValid()) {
        co_await requestToken();
        // Only presence is checked. A lifetime of 30 seconds or less is stored already expired,
        // yet that token is still returned this once.
        if (!store_.accessToken())
            throw SpotifyClientCredentialsError::authenticationFailed();
    }
    // A copy: the stored token stays where it is.
    QString token = *store_.accessToken();
    co_return token;
}

QCoro::Task<void> SpotifyClientCredentials::requestToken() {
    // The source is asked again on every request, so a changed environment variable or keychain
    // entry takes effect at the next token request.
    const std::optional<SpotifyAppCredentials> credentials = co_await credentials_();
    if (!credentials) {
        logLine(u"❌ Spotify client credentials are not set (VELMOR_SPOTIFY_CLIENT_ID and "
                u"VELMOR_SPOTIFY_CLIENT_SECRET, or the keychain)"_s);
        throw SpotifyClientCredentialsError::authenticationFailed();
    }

    http::HttpRequest request;
    request.method = "POST";
    request.url = serviceAddress(accountsUrl_, u"/api/token"_s);
    request.withHeader("Content-Type", "application/x-www-form-urlencoded")
        .withHeader("Authorization", credentials->basicAuthorization());
    request.body = "grant_type=client_credentials";
    const http::HttpResponse response = co_await http_.send(std::move(request));

    if (!response.isHttp())
        throw SpotifyClientCredentialsError::invalidResponse();
    // Any status but 200, including other 2xx codes, counts as failed authentication.
    if (response.statusCode != 200) {
        logLine(u"❌ Spotify auth failed with status "_s + QString::number(response.statusCode));
        if (const auto body = bodyForLog(response.body, {u"access_token"_s, u"refresh_token"_s}))
            logLine(u"Response: "_s + *body);
        throw SpotifyClientCredentialsError::authenticationFailed();
    }
    // A failure to read the answer leaves this coroutine before store is reached, so the previous
    // store contents stay as they were.
    const json::JsonObjectReader answer = json::JsonObjectReader::parse(response.body);
    QString accessToken = answer.text(u"access_token"_s);
    answer.text(u"token_type"_s);
    const qint64 expiresIn = answer.integer(u"expires_in"_s);
    // The store bounds and shortens the lifetime; the log line reports the raw expires_in.
    store_.store(std::move(accessToken), expiresIn);
    logLine(u"✅ Spotify Client Credentials token obtained, expires in "_s + QString::number(expiresIn) +
            u's');
}

} // namespace velmor
