#pragma once

#include "sources/SpotifyAppCredentials.h"

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace velmor {

class SpotifyImportTokenStore;
namespace http {
class HttpClient;
}

// The OAuth 2.0 client-credentials grant at Spotify's accounts service: an application
// token, tied to no user, kept in the token store until shortly before it expires. One
// attempt per request, no retry. Main thread; overlapping calls that find no valid token
// each send their own request. Neither the credentials nor the token are ever logged.
class SpotifyClientCredentials {
public:
    // accountsUrl: the accounts service ("https://accounts.spotify.com"); the request goes
    // to its "/api/token".
    SpotifyClientCredentials(http::HttpClient& http, SpotifyImportTokenStore& store, QUrl accountsUrl,
                             SpotifyCredentialSource credentials = runtimeSpotifyCredentials);

    // The stored token while it is valid, else a new one. Fails with the transport failure,
    // SpotifyClientCredentialsError (invalidResponse: not HTTP; authenticationFailed: a
    // status other than 200, no credentials set, or no token stored after the request), or
    // the decoding failure of the answer.
    QCoro::Task<QString> getToken();
    // One token request; on success the store holds its token.
    QCoro::Task<void> requestToken();

    SpotifyImportTokenStore& store() const { return store_; }

    // The process's grant (over the HTTP client and the token store, the configured accounts
    // service and the run-time credentials): the one the application's composition root built.
    static SpotifyClientCredentials& shared();

private:
    http::HttpClient& http_;
    SpotifyImportTokenStore& store_;
    QUrl accountsUrl_;
    SpotifyCredentialSource credentials_;
};

} // namespace velmor
