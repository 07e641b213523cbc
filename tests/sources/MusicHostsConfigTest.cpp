/*
 * Loads the service configuration files kept in the source tree and checks their music addresses.
 * It then writes altered copies into a temporary folder to confirm that the loader refuses
 * plain-http or malformed music API addresses, naming the refused key in its error. Paths start
 * from the VELMOR_TREE macro.
 */
#include "platform/config/ServiceConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Builds the path of a file in the tree's config folder.
QString shipped(const QString& name) {
    return QStringLiteral(VELMOR_TREE) + u"/config/"_s + name;
}

} // namespace

// The hosted configuration sends every music request over https; the local one to the
// stand-in, while pasted links keep the real web domains.
TEST(MusicHostsConfig, ShippedConfigurations) {
    const config::ServiceConfig hosted = config::loadServiceConfig(shipped(u"services.json"_s));
    // The token URL is checked together with the API addresses because it must also be https.
    for (const QUrl& url : {hosted.appleMusicCatalogUrl, hosted.spotifyAccountsUrl, hosted.spotifyWebApiUrl,
                            hosted.musicTokenUrl})
        EXPECT_EQ(url.scheme(), u"https"_s) << url.toString().toStdString();
    EXPECT_EQ(hosted.spotifyWebApiUrl, QUrl(u"https://api.spotify.com"_s));

    const config::ServiceConfig local = config::loadServiceConfig(shipped(u"devstack.json"_s));
    // Every local API address is the same loopback host and port; only the token URL adds a path.
    for (const QUrl& url : {local.appleMusicCatalogUrl, local.spotifyAccountsUrl, local.spotifyWebApiUrl})
        EXPECT_EQ(url, QUrl(u"http://127.0.0.1:8090"_s));
    EXPECT_EQ(local.musicTokenUrl, QUrl(u"http://127.0.0.1:8090/musicToken"_s));
    // The link domains match the hosted ones, so pasted links are recognised the same way locally.
    EXPECT_EQ(local.appleMusicWebDomain, hosted.appleMusicWebDomain);
    EXPECT_EQ(local.spotifyWebDomain, hosted.spotifyWebDomain);
    EXPECT_EQ(local.spotifyShortLinkDomain, hosted.spotifyShortLinkDomain);
}

// A music API address that would carry a token in the clear off this machine is refused.
TEST(MusicHostsConfig, RefusesPlainHttpOffLoopback) {
    QFile source(shipped(u"services.json"_s));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QJsonObject good = QJsonDocument::fromJson(source.readAll()).object();
    QTemporaryDir dir;
    // Plain http is refused off loopback, and an https address with a path or a query is refused
    // too. Loopback http and a bare trailing slash are accepted.
    const struct {
        const char* key;
        const char* value;
        bool accepted;
    } cases[] = {
        {"spotifyWebApiUrl", "http://api.spotify.com", false},
        {"appleMusicCatalogUrl", "http://10.0.0.5:8090", false},
        {"spotifyAccountsUrl", "https://accounts.spotify.com/api", false},
        {"spotifyAccountsUrl", "https://accounts.spotify.com?x=1", false},
        {"spotifyWebApiUrl", "http://127.0.0.1:8090", true},
        {"spotifyWebApiUrl", "https://api.spotify.com/", true},
    };
    for (const auto& c : cases) {
        // Each case edits a fresh copy of the good file, so only one key differs from a
        // configuration known to load.
        QJsonObject changed = good;
        QJsonObject music = changed.value(u"music"_s).toObject();
        // insert replaces the existing key. The music object is put back afterwards because
        // toObject returned a copy.
        music.insert(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        changed.insert(u"music"_s, music);
        const QString path = dir.filePath(u"services.json"_s);
        QFile out(path);
        // Truncate ensures the previous case's longer file at the same path is fully replaced.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(changed).toJson());
        out.close();
        if (c.accepted) {
            EXPECT_NO_THROW(config::loadServiceConfig(path)) << c.value;
        } else {
            try {
                config::loadServiceConfig(path);
                ADD_FAILURE() << c.value << " was accepted";
            } catch (const std::runtime_error& error) {
                EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromLatin1(c.key)))
                    << error.what();
            }
        }
    }
}
