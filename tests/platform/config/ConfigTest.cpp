/*
 * Loads the service configuration files kept under the tree's config folder and checks their
 * fields. The hosted file must use TLS and https throughout, and the devstack file must point at
 * local ports. The error test copies the devstack JSON, breaks one key at a time and writes the
 * result to a temporary file. It then expects loadServiceConfig to throw a runtime_error whose
 * message names that key. It also checks that VELMOR_CONFIG sets the path serviceConfigPath
 * returns.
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

// Joins the compile-time VELMOR_TREE with /config/ and the name, so services.json becomes
// VELMOR_TREE/config/services.json.
QString shipped(const QString& name) {
    return QStringLiteral(VELMOR_TREE) + u"/config/"_s + name;
}

} // namespace

// The shipped hosted configuration is complete and uses TLS everywhere.
TEST(ServiceConfig, ShippedHostedConfiguration) {
    const config::ServiceConfig c = config::loadServiceConfig(shipped(u"services.json"_s));
    EXPECT_TRUE(c.firestoreTls);
    EXPECT_EQ(c.functionsRegion, u"us-central1"_s);
    EXPECT_TRUE(c.functionsEmulatorHost.isEmpty());
    EXPECT_EQ(c.appleAuthorizeUrl.scheme(), u"https"_s);
    EXPECT_EQ(c.appleAuthorizeUrl.path(), u"/auth/authorize"_s);
    EXPECT_EQ(c.signInCallbackUrl.scheme(), u"https"_s);
    EXPECT_TRUE(c.signInCallbackUrl.path().endsWith(u"/appleAuthCallback"_s));
    EXPECT_EQ(c.identityToolkitUrl.scheme(), u"https"_s);
}

// The development profile points at the local stack's dev ports.
TEST(ServiceConfig, DevstackProfile) {
    const config::ServiceConfig c = config::loadServiceConfig(shipped(u"devstack.json"_s));
    EXPECT_EQ(c.projectId, u"demo-velmor"_s);
    EXPECT_EQ(c.firestoreEndpoint, u"127.0.0.1:8085"_s);
    EXPECT_FALSE(c.firestoreTls);
    EXPECT_EQ(c.identityToolkitUrl.port(), 9099);
    EXPECT_EQ(c.secureTokenUrl.port(), 9099);
    EXPECT_EQ(c.functionsEmulatorHost, u"127.0.0.1:5001"_s);
    EXPECT_EQ(c.appleAuthorizeUrl, QUrl(u"http://127.0.0.1:8095/auth/authorize"_s));
    EXPECT_EQ(c.signInCallbackUrl, QUrl(u"http://127.0.0.1:8095/appleAuthCallback"_s));
}

// A broken file names the key that is wrong; VELMOR_CONFIG chooses the file.
TEST(ServiceConfig, ErrorsNameTheKeyAndEnvironmentChoosesFile) {
    QFile source(shipped(u"devstack.json"_s));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QJsonObject good = QJsonDocument::fromJson(source.readAll()).object();

    // An Undefined value means remove the key; any other value replaces it. The firestore row puts
    // a string where tls is checked, and the signIn row replaces the whole object with a string,
    // so the message names a key inside it.
    const struct {
        const char* key;
        QJsonValue value;
        const char* message;
    } cases[] = {
        {"projectId", QJsonValue(QJsonValue::Undefined), "missing \"projectId\""},
        {"firestore", QJsonObject{{u"endpoint"_s, u"h:1"_s}, {u"tls"_s, u"yes"_s}}, "\"firestore.tls\""},
        {"signIn", QJsonValue(u"x"_s), "\"signIn.appleServicesId\""},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // Each case starts from the unbroken copy, so only one key is wrong at a time.
        QJsonObject broken = good;
        if (c.value.isUndefined())
            broken.remove(QString::fromLatin1(c.key));
        else
            broken.insert(QString::fromLatin1(c.key), c.value);
        const QString path = dir.filePath(u"broken.json"_s);
        QFile out(path);
        // Truncate lets every case reuse the same file name without bytes left from a longer
        // earlier write.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(broken).toJson());
        out.close();
        try {
            config::loadServiceConfig(path);
            // Reached only when loading did not throw, which marks the case as failed.
            ADD_FAILURE() << c.key;
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromLatin1(c.message)))
                << error.what();
        }
    }

    QJsonObject badScheme = good;
    QJsonObject signIn = badScheme.value(u"signIn"_s).toObject();
    // Only the URL scheme changes, and the test expects loading to reject this value.
    signIn.insert(u"urlScheme"_s, u"Velmor-DJ"_s);
    badScheme.insert(u"signIn"_s, signIn);
    const QString path = dir.filePath(u"scheme.json"_s);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(badScheme).toJson());
    out.close();
    EXPECT_THROW(config::loadServiceConfig(path), std::runtime_error);

    // The variable points at the bad-scheme file, and serviceConfigPath must return it as given
    // even though that file fails to load.
    qputenv("VELMOR_CONFIG", path.toUtf8());
    EXPECT_EQ(config::serviceConfigPath(), path);
    // Unset afterwards so the variable does not leak into later tests.
    qunsetenv("VELMOR_CONFIG");
}
