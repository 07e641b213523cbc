#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

// The client id and secret of the program's registration with Spotify. Run-time settings,
// never in the source, the binary, a configuration file or a log line.
struct SpotifyAppCredentials {
    QString clientId;
    QString clientSecret;

    // "Basic " and the Base64 of "<id>:<secret>", as the token request sends them.
    QByteArray basicAuthorization() const;
};

// Where the credentials come from when a token is needed; nothing when they are not set.
using SpotifyCredentialSource = std::function<QCoro::Task<std::optional<SpotifyAppCredentials>>()>;

// The run-time credentials: the environment's VELMOR_SPOTIFY_CLIENT_ID and
// VELMOR_SPOTIFY_CLIENT_SECRET when both are set, else the keychain entries
// "spotify.clientId" and "spotify.clientSecret" of the service "Halvorn.Pelbrook.Mac".
QCoro::Task<std::optional<SpotifyAppCredentials>> runtimeSpotifyCredentials();

} // namespace velmor
