#include "tests/sources/support/MusicStandIn.h"

#include "tests/support/DevStack.h"
#include "tests/support/HttpJson.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmor::test {

namespace {

QUrl control(const QString& id, const QString& what = {}) {
    return QUrl(u"http://"_s + devstack::musicStandInHost() + u"/_control/"_s + id + what);
}

QList<RecordedRequest> recorded(const QString& id) {
    // A non-200 reply is recorded as a failure, and parsing goes on with whatever body came back.
    const HttpResponse response = httpCall("GET", control(id, u"/requests"_s));
    EXPECT_EQ(response.status, 200) << "the music services stand-in does not answer";
    QList<RecordedRequest> requests;
    for (const QJsonValue& value : response.json().object().value(u"requests"_s).toArray()) {
        const QJsonObject object = value.toObject();
        RecordedRequest request{object.value(u"method"_s).toString(),  object.value(u"target"_s).toString(),
                                object.value(u"version"_s).toString(), {},
                                object.value(u"body"_s).toString(),    object.value(u"host"_s).toString()};
        // Each header comes as a two-element array of name and value and is kept in arrival order,
        // so repeated names stay apart.
        for (const QJsonValue& header : object.value(u"headers"_s).toArray())
            request.headers.append({header.toArray().at(0).toString(), header.toArray().at(1).toString()});
        requests.append(request);
    }
    return requests;
}

QString stackEnvironment(const char* name) {
    const QString value = qEnvironmentVariable(name);
    EXPECT_FALSE(value.isEmpty()) << name << " is not set: the test stack's environment is missing";
    return value;
}

} // namespace

std::optional<QString> RecordedRequest::header(const QString& name) const {
    // Names match without regard to case, the first of repeated headers wins, and an absent header
    // gives nullopt.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

MusicStandIn::MusicStandIn() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    QString name = test ? QString::fromUtf8(test->name()) : u"test"_s;
    name.replace(QRegularExpression(u"[^A-Za-z0-9]"_s), u"-"_s);
    // A test named "Reads page 2" gives "Reads-page-2-" plus the first 12 hex digits of a new
    // UUID; the name is cut to 40 characters first.
    id_ = name.left(40) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

MusicStandIn::~MusicStandIn() {
    httpCall("DELETE", control(id_));
    // The elsewhere prefix is cleared too, whether or not the test used it.
    httpCall("DELETE", control(id_ + u"-elsewhere"_s));
}

QUrl MusicStandIn::base() const {
    return QUrl(u"http://"_s + devstack::musicStandInHost() + u"/t/"_s + id_);
}

QUrl MusicStandIn::elsewhere() const {
    QUrl url = base();
    // Only host and path change, so the scheme and port stay those of base().
    url.setHost(u"127.0.0.2"_s);
    url.setPath(url.path() + u"-elsewhere"_s);
    return url;
}

config::ServiceConfig MusicStandIn::config() const {
    config::ServiceConfig c;
    c.musicTokenUrl = QUrl(base().toString() + u"/musicToken"_s);
    c.appleMusicWebDomain = u"music.apple.com"_s;
    c.appleMusicCatalogUrl = base();
    c.spotifyWebDomain = u"open.spotify.com"_s;
    c.spotifyShortLinkDomain = u"spotify.link"_s;
    c.spotifyAccountsUrl = base();
    c.spotifyWebApiUrl = base();
    return c;
}

void MusicStandIn::script(const QJsonArray& rules) const {
    const HttpResponse response =
        httpCall("PUT", control(id_, u"/script"_s), QJsonDocument(QJsonObject{{u"rules"_s, rules}}).toJson());
    // ASSERT_EQ returns only from this function, so the calling test goes on after a refused
    // script unless it checks for fatal failures.
    ASSERT_EQ(response.status, 200) << response.body.toStdString();
}

QList<RecordedRequest> MusicStandIn::requests() const {
    return recorded(id_);
}

QList<RecordedRequest> MusicStandIn::requestsElsewhere() const {
    return recorded(id_ + u"-elsewhere"_s);
}

QString MusicStandIn::clientId() {
    return stackEnvironment("VELMOR_SPOTIFY_CLIENT_ID");
}

QString MusicStandIn::clientSecret() {
    return stackEnvironment("VELMOR_SPOTIFY_CLIENT_SECRET");
}

} // namespace velmor::test
