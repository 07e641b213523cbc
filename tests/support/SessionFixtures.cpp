/*
 * Ties test sessions to the local dev stack. It builds the service configuration from the stack's
 * hosts, either in memory or as a JSON file, and sets up an auth client. It also stands in for
 * outside pieces: a private runtime folder, a browser that follows the sign-in redirects itself
 * and forwards the result, and a private D-Bus session with its own keyring daemon. The
 * runtime-folder and keyring fixtures change process environment variables and put the previous
 * values back when destroyed, so nested fixtures of one kind must end in reverse order.
 */
#include "tests/support/SessionFixtures.h"

#include "tests/support/DevStack.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>
#include <csignal>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmor::test {

// Uses the same hosts and values as writeStackConfigFile, apart from the music hosts.
config::ServiceConfig stackConfig(const QString& projectId) {
    const QString web = u"http://"_s + devstack::webStandInHost();
    config::ServiceConfig c;
    c.projectId = projectId;
    c.firestoreEndpoint = devstack::firestoreHost();
    c.firestoreTls = false;
    // The auth URLs and key come from stackAuthEndpoints, so both configurations agree with the
    // AuthFixture.
    const auth::AuthEndpoints endpoints = stackAuthEndpoints();
    c.identityToolkitUrl = endpoints.identityToolkit;
    c.secureTokenUrl = endpoints.secureToken;
    c.apiKey = endpoints.apiKey;
    c.functionsRegion = u"us-central1"_s;
    c.functionsEmulatorHost = devstack::functionsHost();
    c.appleServicesId = u"Halvorn.Pelbrook.Mac.signin"_s;
    c.appleAuthorizeUrl = QUrl(web + u"/auth/authorize"_s);
    c.signInCallbackUrl = QUrl(web + u"/appleAuthCallback"_s);
    c.urlScheme = u"velmordjhost"_s;
    c.signInRedirectDomain = u"127.0.0.1"_s;
    c.siteUrl = QUrl(web + u'/');
    c.joinUrl = QUrl(web + u"/join"_s);
    c.versionUrl = QUrl(web + u"/version.json"_s);
    c.musicTokenUrl = QUrl(web + u"/musicToken"_s);
    return c;
}

// Writes services.json into the folder. The path is returned whether or not the write succeeded.
QString writeStackConfigFile(const QString& folder) {
    const QString web = u"http://"_s + devstack::webStandInHost();
    const QString auth = u"http://"_s + devstack::authHost();
    QJsonObject firestore;
    firestore[u"endpoint"_s] = devstack::firestoreHost();
    firestore[u"tls"_s] = false;
    QJsonObject authentication;
    // Both auth URLs share one host and differ only by path prefix, as in stackAuthEndpoints.
    authentication[u"identityToolkitUrl"_s] = QString(auth + u"/identitytoolkit.googleapis.com"_s);
    authentication[u"secureTokenUrl"_s] = QString(auth + u"/securetoken.googleapis.com"_s);
    authentication[u"apiKey"_s] = u"test-api-key"_s;
    QJsonObject functions;
    functions[u"region"_s] = u"us-central1"_s;
    functions[u"emulatorHost"_s] = devstack::functionsHost();
    QJsonObject signIn;
    signIn[u"appleServicesId"_s] = u"Halvorn.Pelbrook.Mac.signin"_s;
    signIn[u"authorizeUrl"_s] = QString(web + u"/auth/authorize"_s);
    signIn[u"callbackUrl"_s] = QString(web + u"/appleAuthCallback"_s);
    signIn[u"urlScheme"_s] = u"velmordjhost"_s;
    signIn[u"redirectDomain"_s] = u"127.0.0.1"_s;
    QJsonObject pages;
    pages[u"siteUrl"_s] = QString(web + u'/');
    pages[u"joinUrl"_s] = QString(web + u"/join"_s);
    pages[u"versionUrl"_s] = QString(web + u"/version.json"_s);
    pages[u"musicTokenUrl"_s] = QString(web + u"/musicToken"_s);
    const QString music = u"http://"_s + devstack::musicStandInHost();
    QJsonObject musicHosts;
    musicHosts[u"appleMusicWebDomain"_s] = u"music.apple.com"_s;
    musicHosts[u"appleMusicCatalogUrl"_s] = music;
    musicHosts[u"spotifyWebDomain"_s] = u"open.spotify.com"_s;
    musicHosts[u"spotifyShortLinkDomain"_s] = u"spotify.link"_s;
    musicHosts[u"spotifyAccountsUrl"_s] = music;
    musicHosts[u"spotifyWebApiUrl"_s] = music;
    QJsonObject config;
    config[u"projectId"_s] = devstack::projectId();
    config[u"firestore"_s] = firestore;
    config[u"auth"_s] = authentication;
    config[u"functions"_s] = functions;
    config[u"signIn"_s] = signIn;
    config[u"pages"_s] = pages;
    config[u"music"_s] = musicHosts;
    const QString path = QDir(folder).filePath(u"services.json"_s);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(config).toJson());
    return path;
}

auth::AuthEndpoints stackAuthEndpoints() {
    const QString base = u"http://"_s + devstack::authHost();
    return {QUrl(base + u"/identitytoolkit.googleapis.com"_s), QUrl(base + u"/securetoken.googleapis.com"_s),
            u"test-api-key"_s};
}

AuthFixture::AuthFixture(std::unique_ptr<auth::SessionStore> store) {
    // A 60 s transfer timeout keeps a stuck stack from hanging the test.
    network.setTransferTimeout(60'000);
    auth = std::make_shared<auth::AuthClient>(stackAuthEndpoints(), network, std::move(store));
}

AuthFixture::~AuthFixture() {
    // Flushes the session store before the fixture's members are destroyed.
    run(auth->flushSessionStore());
    pause(std::chrono::milliseconds(100));
}

PrivateRuntimeDir::PrivateRuntimeDir() : previous_(qgetenv("XDG_RUNTIME_DIR")) {
    // XDG_RUNTIME_DIR points at this fixture's own folder for its lifetime.
    qputenv("XDG_RUNTIME_DIR", dir_.path().toUtf8());
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
    qputenv("XDG_RUNTIME_DIR", previous_);
}

namespace {

// One GET without following redirects: the Location of a redirect, or nothing.
std::optional<QUrl> redirectOf(QNetworkAccessManager& network, const QUrl& url) {
    QNetworkRequest request(url);
    // The manual redirect policy means the 302 is reported instead of followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // deleteLater defers deletion to a later event pass, so the reply can still be read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a 302 counts. Any other status, including 0 on a network error, gives nothing.
    if (status != 302)
        return std::nullopt;
    return QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::StrictMode);
}

} // namespace

bool StandInBrowser::open(const QUrl& authorizationUrl) {
    lastAuthorizationUrl = authorizationUrl;
    // The browser works on its own, after the program has finished opening it.
    QTimer::singleShot(0, [this, authorizationUrl] {
        QNetworkAccessManager network;
        QUrl page = authorizationUrl;
        QUrlQuery query(page);
        query.addQueryItem(u"login_hint"_s, appleSubject);
        page.setQuery(query);
        // Two hops: the authorization page redirects to the callback, and the callback's own
        // redirect gives the target that is forwarded. If either hop does not redirect, nothing
        // further happens and lastCallback and lastForwarderExit keep their values.
        const std::optional<QUrl> callback = redirectOf(network, page);
        if (!callback)
            return;
        std::optional<QUrl> target = redirectOf(network, *callback);
        if (!target)
            return;
        // Lets a test alter the final URL before it is forwarded.
        if (tamper)
            target = tamper(*target);
        lastCallback = *target;
        lastForwarderExit = forward(*target);
    });
    return true;
}

int StandInBrowser::forward(const QUrl& url) {
    QProcess process;
    process.start(QStringLiteral(VELMOR_FORWARDER), {QString::fromUtf8(url.toEncoded())});
    // Returns -1 when the forwarder has not finished within 10 s; otherwise returns its exit code.
    if (!process.waitForFinished(10'000))
        return -1;
    return process.exitCode();
}

PrivateKeyring::PrivateKeyring() : previousAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    // --print-address=1 writes the bus address to stdout, which is read as the first line below.
    // --nofork keeps the daemon as this child, so terminate() ends it.
    bus_.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--nosyslog"_s, u"--print-address=1"_s});
    // Without a started bus and an address, the constructor returns with the environment unchanged
    // and before ready_ is set.
    if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000))
        return;
    const QByteArray address = bus_.readLine().trimmed();
    if (address.isEmpty())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    // The environment is read after qputenv, so the daemon inherits the private bus address. Its
    // home, data and runtime folders all lie in home_.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home_.path());
    environment.insert(u"XDG_DATA_HOME"_s, home_.path() + u"/data"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, home_.path());
    keyring_.setProcessEnvironment(environment);
    keyring_.setProcessChannelMode(QProcess::MergedChannels);
    keyring_.start(u"gnome-keyring-daemon"_s, {u"--foreground"_s, u"--unlock"_s, u"--components=secrets"_s});
    if (!keyring_.waitForStarted(5000))
        return;
    // With --unlock the daemon reads the password from its standard input. Closing the channel
    // ends that input.
    keyring_.write("pw");
    keyring_.closeWriteChannel();
    // It names its control folder once the keyring is unlocked and serving (the line may
    // stay buffered); a daemon still running after a short while serves as well.
    QElapsedTimer timer;
    timer.start();
    QByteArray output;
    // Polls in steps of 100 ms for at most 1.5 s, and stops early if the daemon exits.
    while (!output.contains("GNOME_KEYRING_CONTROL") && timer.elapsed() < 1500 &&
           keyring_.state() == QProcess::Running) {
        keyring_.waitForReadyRead(100);
        output += keyring_.readAll();
    }
    // Readiness depends only on the daemon still running, not on having seen the line.
    ready_ = keyring_.state() == QProcess::Running;
}

namespace {

// Never 0 or below: that would reach this test's own process group.
void signalProcess(const QProcess& process, int number) {
    const auto pid = static_cast<pid_t>(process.processId());
    // processId() is 0 when the process is not running, so a daemon that never started is sent
    // nothing.
    if (pid > 0)
        ::kill(pid, number);
}

} // namespace

void PrivateKeyring::pause() {
    // A stopped daemon leaves keyring calls hanging until resume().
    signalProcess(keyring_, SIGSTOP);
}

void PrivateKeyring::resume() {
    signalProcess(keyring_, SIGCONT);
}

PrivateKeyring::~PrivateKeyring() {
    // A stopped process does not act on SIGTERM until it is continued, so it is resumed first.
    resume();
    keyring_.terminate();
    keyring_.waitForFinished(3000);
    bus_.terminate();
    bus_.waitForFinished(3000);
    // The previous bus address is put back only after the private bus has gone.
    qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
}

} // namespace velmor::test
