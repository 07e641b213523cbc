#include "tests/sources/live/LiveSources.h"

using namespace Qt::StringLiterals;

namespace velmor::test {

// The path is always added to the answer's own keys, but the query filter is added only when one
// is given, so an empty queryContains adds no key at all.
QJsonObject rule(const QString& path, QJsonObject answer, const QString& queryContains) {
    answer.insert(u"path"_s, path);
    if (!queryContains.isEmpty())
        answer.insert(u"queryContains"_s, queryContains);
    return answer;
}

QList<FailureBeforeAnyTrack> failuresBeforeAnyTrack(const QString& service) {
    const QString invalid = u"Invalid response from "_s + service + u" API."_s;
    return {
        {"dropped", {{u"action"_s, u"drop"_s}}, u"The network connection was lost."_s},
        {"500", {{u"status"_s, 500}}, invalid},
        {"cut JSON", {{u"body"_s, u"{\"data\": [{\"id\": \"1000"_s}}, invalid},
        {"401", {{u"status"_s, 401}}, u"Authorization failed. Please try again."_s},
    };
}

// The grant's callback reads the credentials member on every call, so a test that resets or
// replaces it changes what the next getToken sends.
LiveSources::LiveSources()
    : musicTokens(http, standIn.config().musicTokenUrl, clock.reader()), spotifyStore(clock.reader()),
      credentials(SpotifyAppCredentials{MusicStandIn::clientId(), MusicStandIn::clientSecret()}),
      spotifyGrant(http, spotifyStore, standIn.config().spotifyAccountsUrl,
                   [this]() -> QCoro::Task<std::optional<SpotifyAppCredentials>> {
                       std::optional<SpotifyAppCredentials> current = credentials; // a copy, never the member
                       co_return current;
                   }) {}

} // namespace velmor::test
