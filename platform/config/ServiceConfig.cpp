/*
 * Loads the program's service settings from a JSON file into a ServiceConfig, and finds where that
 * file is. Reader walks dotted keys through nested objects and checks each value's type. Any
 * problem throws std::runtime_error through fail, naming the file and the key, so loading either
 * returns a complete configuration or throws. serviceConfigPath tries an environment variable,
 * then a file beside the program, then a share directory.
 */
#include "platform/config/ServiceConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmor::config {

namespace {

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw std::runtime_error(QString(u"service configuration "_s + path + u": "_s + what).toStdString());
}

class Reader {
public:
    Reader(QString path, QJsonObject root) : path_(std::move(path)), root_(std::move(root)) {}

    // Example: "auth.apiKey" reads root["auth"]["apiKey"]. A missing step or a non-object parent
    // yields an undefined value, which text treats as missing.
    QJsonValue value(const QString& dotted) const {
        QJsonValue current = root_;
        for (const QString& part : dotted.split(u'.')) {
            if (!current.isObject())
                return {};
            current = current.toObject().value(part);
        }
        return current;
    }
    QString text(const QString& key, bool required = true) const {
        const QJsonValue v = value(key);
        // For an optional key, missing or null gives an empty string. A present value must still
        // be a string, though it may be empty.
        if (v.isUndefined() || v.isNull()) {
            if (required)
                fail(path_, u"missing \""_s + key + u'"');
            return {};
        }
        if (!v.isString())
            fail(path_, u"\""_s + key + u"\" is not a text"_s);
        if (required && v.toString().isEmpty())
            fail(path_, u"\""_s + key + u"\" is empty"_s);
        return v.toString();
    }
    bool flag(const QString& key) const {
        const QJsonValue v = value(key);
        // flag has no optional form: an absent key is undefined, not a bool, so it fails here as
        // well.
        if (!v.isBool())
            fail(path_, u"\""_s + key + u"\" is not true or false"_s);
        return v.toBool();
    }
    QUrl url(const QString& key) const {
        // In strict mode, malformed input makes the URL invalid. A scheme and a host are then both
        // required, so "example.com/x" with no scheme fails.
        const QUrl u = QUrl(text(key), QUrl::StrictMode);
        if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
            fail(path_, u"\""_s + key + u"\" is not an absolute web address"_s);
        return u;
    }
    // An address that requests carry tokens to: https, or plain http only on loopback (the
    // local stack's stand-ins), and nothing but the scheme, host and port.
    QUrl serviceOrigin(const QString& key) const {
        const QUrl u = url(key);
        const bool loopback =
            u.host() == u"127.0.0.1"_s || u.host() == u"localhost"_s || u.host() == u"::1"_s;
        if (u.scheme() != u"https"_s && !(u.scheme() == u"http"_s && loopback))
            fail(path_, u"\""_s + key + u"\" must be https (plain http only on loopback)"_s);
        if (!u.path(QUrl::FullyEncoded).isEmpty() && u.path(QUrl::FullyEncoded) != u"/"_s)
            fail(path_, u"\""_s + key + u"\" must have no path"_s);
        if (u.hasQuery() || u.hasFragment() || !u.userInfo().isEmpty())
            fail(path_, u"\""_s + key + u"\" must be only a scheme, host and port"_s);
        return u.adjusted(QUrl::StripTrailingSlash);
    }

private:
    QString path_;
    QJsonObject root_;
};

} // namespace

ServiceConfig loadServiceConfig(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A readable file whose top level is an array or a scalar fails here as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(path, u"not a JSON object ("_s + error.errorString() + u')');
    const Reader r(path, document.object());

    ServiceConfig c;
    c.projectId = r.text(u"projectId"_s);
    c.firestoreEndpoint = r.text(u"firestore.endpoint"_s);
    c.firestoreTls = r.flag(u"firestore.tls"_s);
    c.identityToolkitUrl = r.url(u"auth.identityToolkitUrl"_s);
    c.secureTokenUrl = r.url(u"auth.secureTokenUrl"_s);
    c.apiKey = r.text(u"auth.apiKey"_s);
    c.functionsRegion = r.text(u"functions.region"_s);
    // This is the only optional key; it is empty when absent.
    c.functionsEmulatorHost = r.text(u"functions.emulatorHost"_s, false);
    c.appleServicesId = r.text(u"signIn.appleServicesId"_s);
    c.appleAuthorizeUrl = r.url(u"signIn.authorizeUrl"_s);
    c.signInCallbackUrl = r.url(u"signIn.callbackUrl"_s);
    c.urlScheme = r.text(u"signIn.urlScheme"_s);
    c.signInRedirectDomain = r.text(u"signIn.redirectDomain"_s);
    // Emptiness is already rejected by the required text read. Here, "dj" passes, while "Dj" or
    // "my-app" fails on the capital letter or the hyphen.
    for (const QChar ch : c.urlScheme)
        if (ch < u'a' || ch > u'z')
            fail(path, u"\"signIn.urlScheme\" must be lower-case letters"_s);
    c.siteUrl = r.url(u"pages.siteUrl"_s);
    c.joinUrl = r.url(u"pages.joinUrl"_s);
    c.versionUrl = r.url(u"pages.versionUrl"_s);
    c.musicTokenUrl = r.url(u"pages.musicTokenUrl"_s);
    c.appleMusicWebDomain = r.text(u"music.appleMusicWebDomain"_s);
    // The music service addresses go through serviceOrigin, which is stricter than url: https or
    // loopback http only, with no path, query, fragment or user info.
    c.appleMusicCatalogUrl = r.serviceOrigin(u"music.appleMusicCatalogUrl"_s);
    c.spotifyWebDomain = r.text(u"music.spotifyWebDomain"_s);
    c.spotifyShortLinkDomain = r.text(u"music.spotifyShortLinkDomain"_s);
    c.spotifyAccountsUrl = r.serviceOrigin(u"music.spotifyAccountsUrl"_s);
    c.spotifyWebApiUrl = r.serviceOrigin(u"music.spotifyWebApiUrl"_s);
    return c;
}

QString serviceConfigPath() {
    // A non-empty variable wins without any check that its file exists; loading then fails on open
    // if it does not.
    const QString fromEnvironment = qEnvironmentVariable("VELMOR_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(u"config/services.json"_s);
    if (QFileInfo::exists(beside))
        return beside;
    // The last choice is returned without an existence check. It resolves relative to the
    // program's directory, one level up.
    return programDir.filePath(u"../share/velmor-dj-host/config/services.json"_s);
}

} // namespace velmor::config
