#include "tests/sources/live/LiveSources.h"

using namespace Qt::StringLiterals;

namespace velmor::test {

QJsonObject rule(const QString& path, QJsonObject answer, const QString& queryContains) {
    answer.insert(u"path"_s, path);
    if (!queryContains.isEmpty())
        answer.insert(u"queryContains"_s, queryContains);
    return answer;
}

LiveSources::LiveSources()
    : musicTokens(http, standIn.config().musicTokenUrl, clock.reader()), spotifyStore(clock.reader()),
      credentials(SpotifyAppCredentials{MusicStandIn::clientId(), MusicStandIn::clientSecret()}),
      spotifyGrant(http, spotifyStore, standIn.config().spotifyAccountsUrl,
                   [this]() -> QCoro::Task<std::optional<SpotifyAppCredentials>> {
                       std::optional<SpotifyAppCredentials> current = credentials; // a copy, never the member
                       co_return current;
                   }) {}

} // namespace velmor::test
