/*
 * Supplies the Spotify application credentials at run time and builds their Basic header. The
 * environment pair is used when both variables are non-empty. Otherwise the keychain is read, one
 * entry after the other, and a missing or empty entry gives nothing.
 */
#include "sources/SpotifyAppCredentials.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

const QString keychainService = u"Halvorn.Pelbrook.Mac"_s;

// One keychain entry's text; nothing when it is missing or the keychain does not answer.
QCoro::Task<std::optional<QString>> keychainText(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(keychainService);
    // The job must outlive its finished signal so that error and text can still be read after the
    // await; deleteLater frees it afterwards.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const bool found = job->error() == QKeychain::NoError;
    const QString text = job->textData();
    job->deleteLater();
    // An entry that exists but holds empty text counts as missing.
    if (!found || text.isEmpty())
        co_return std::nullopt;
    co_return text;
}

} // namespace

QByteArray SpotifyAppCredentials::basicAuthorization() const {
    // For example, id "abc" and secret "xyz" give "Basic YWJjOnh5eg==".
    return "Basic " + QString(clientId + u':' + clientSecret).toUtf8().toBase64();
}

QCoro::Task<std::optional<SpotifyAppCredentials>> runtimeSpotifyCredentials() {
    SpotifyAppCredentials fromEnvironment{qEnvironmentVariable("VELMOR_SPOTIFY_CLIENT_ID"),
                                          qEnvironmentVariable("VELMOR_SPOTIFY_CLIENT_SECRET")};
    // One variable set alone is ignored, and the keychain decides.
    if (!fromEnvironment.clientId.isEmpty() && !fromEnvironment.clientSecret.isEmpty())
        co_return fromEnvironment;
    const std::optional<QString> id = co_await keychainText(u"spotify.clientId"_s);
    if (!id)
        co_return std::nullopt;
    // The secret is read only when the id was found.
    const std::optional<QString> secret = co_await keychainText(u"spotify.clientSecret"_s);
    if (!secret)
        co_return std::nullopt;
    SpotifyAppCredentials fromKeychain{*id, *secret};
    co_return fromKeychain;
}

} // namespace velmor
