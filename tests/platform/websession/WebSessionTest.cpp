/*
 * Tests the single-instance sign-in path. A second process hands a callback address, or a request
 * to come forward, over a per-user local socket to the running instance's InstanceChannel, which
 * emits urlReceived or activationRequested. The socket's folder must be private to the user, and
 * both the sender and the listener judge the peer's user through a PeerCheck. WebAuthSession opens
 * a browser and then completes once through its callback: with the matching callback address, or
 * with a DomainError for cancel, time-out or browser failure. Redaction strips queries and
 * fragments from logged addresses, and DesktopEntry registers the program as the scheme's handler
 * so that xdg-open can reach the forwarder.
 */
#include "platform/log/Redaction.h"
#include "platform/websession/DesktopEntry.h"
#include "platform/websession/InstanceChannel.h"
#include "platform/websession/WebAuthSession.h"
#include "tests/support/SessionFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// A second start hands its address to the running instance, or asks it to come forward;
// with no instance it reports that nobody answered.
TEST(InstanceChannel, SecondProcessForwardsOrReportsNobody) {
    PrivateRuntimeDir runtime;
    // Before any channel listens, forwarding reports 3, the code for "nobody answered" that
    // forwardInProcess below also uses.
    EXPECT_EQ(StandInBrowser::forward(QUrl(u"velmordjhost://auth/callback?id_token=t"_s)), 3);

    websession::InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    // listen fails while a live listener holds the socket path.
    websession::InstanceChannel rival;
    EXPECT_FALSE(rival.listen()) << "one instance per user";

    std::vector<QUrl> received;
    int activations = 0;
    QObject::connect(&channel, &websession::InstanceChannel::urlReceived,
                     [&](const QUrl& url) { received.push_back(url); });
    QObject::connect(&channel, &websession::InstanceChannel::activationRequested, [&] { ++activations; });

    // The address has an empty token segment, an escaped space and a fragment, so comparing it
    // with what arrives checks that none of these is lost or changed on the way.
    const QUrl callback(u"velmordjhost://auth/callback?id_token=a.b.&state=S%20T#x=1"_s);
    EXPECT_EQ(StandInBrowser::forward(callback), 0);
    // The signal can arrive after forward returns, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], callback);

    // Started with an option instead of an address, the forwarder asks the instance to come
    // forward, which shows up as one activationRequested and no urlReceived.
    QProcess plain;
    plain.start(QStringLiteral(VELMOR_FORWARDER), {u"--some-option"_s});
    ASSERT_TRUE(plain.waitForFinished(10'000));
    EXPECT_EQ(plain.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
}

// A socket file left behind by a program that died is taken over.
TEST(InstanceChannel, StaleSocketIsTakenOver) {
    PrivateRuntimeDir runtime;
    // An empty file at the socket path, with nobody listening on it, must not stop listen from
    // succeeding.
    QFile stale(websession::instanceSocketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    websession::InstanceChannel channel;
    EXPECT_TRUE(channel.listen());
}

namespace {

// The environment variables a case changes, given back afterwards.
class EnvironmentScope {
public:
    // On destruction, each saved value is put back, and a variable that was unset before its first
    // change is unset again.
    ~EnvironmentScope() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    // Records a variable's first state only, so later sets in the same scope never overwrite it;
    // nullopt unsets the variable. For example, with A unset, set("A", "1") then set("A", "2")
    // leaves A unset once the scope ends.
    void set(const char* name, const std::optional<QByteArray>& value) {
        if (!saved_.contains(name))
            saved_.insert(name,
                          qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private:
    // The original value of each changed variable; nullopt means it was not set.
    QMap<QByteArray, std::optional<QByteArray>> saved_;
};

// A peer check that answers "another user" for any uid, so the side that uses it refuses.
const websession::PeerCheck anotherUser = [](uid_t) { return false; };

// The per-user folder expected under TMPDIR when XDG_RUNTIME_DIR cannot be used; the real user id
// keeps it apart from other users' folders.
QString ownFolderName() {
    return u"Halvorn.Pelbrook.Mac-"_s + QString::number(getuid());
}

// Forwards in this process instead of through the forwarder binary, so that a custom PeerCheck can
// be passed. argv holds the program name and the encoded address, and the result maps to the
// forwarder's exit codes: 0 when the address was handed over, 3 when nobody took it.
int forwardInProcess(const QUrl& url, const websession::PeerCheck& check) {
    const QByteArray program("velmor-dj-host");
    QByteArray argument = url.toEncoded();
    char* argv[] = {const_cast<char*>(program.constData()), argument.data(), nullptr};
    return websession::forwardToRunningInstance(2, argv, check) ? 0 : 3;
}

} // namespace

// The socket's folder is private to the user or not used at all: a link in its place is
// refused, never followed, and so is a folder others can reach.
TEST(InstanceChannel, SocketOnlyInAPrivateFolder) {
    // Each case arranges the environment and files under a fresh root. It names the folder
    // expected, as a path relative to the root, "own" for the per-user folder, or empty for none,
    // plus a fragment that the log must contain.
    const struct {
        const char* name;
        std::function<void(const QString& root, EnvironmentScope&)> arrange;
        const char* folder; // relative to the root; empty: none
        const char* logged;
    } cases[] = {
        {"XDG_RUNTIME_DIR private",
         [](const QString& root, EnvironmentScope& env) {
             QDir().mkpath(root + u"/run"_s);
             // Owner-only permissions make this XDG_RUNTIME_DIR acceptable as the socket's folder.
             QFile::setPermissions(root + u"/run"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             env.set("XDG_RUNTIME_DIR", QFile::encodeName(root + u"/run"_s));
         },
         "run", ""},
        {"no XDG_RUNTIME_DIR", [](const QString&, EnvironmentScope& env) { env.set("XDG_RUNTIME_DIR", {}); },
         "own", ""},
        {"XDG_RUNTIME_DIR a link",
         [](const QString& root, EnvironmentScope& env) {
             QDir().mkpath(root + u"/real"_s);
             // An XDG_RUNTIME_DIR reached through a symbolic link is rejected, and the per-user
             // folder under TMPDIR is used instead.
             QFile::link(root + u"/real"_s, root + u"/run"_s);
             env.set("XDG_RUNTIME_DIR", QFile::encodeName(root + u"/run"_s));
         },
         "own", "⚠️ XDG_RUNTIME_DIR is not private to this user (a link, not a folder)"},
        {"a link in place of the folder",
         [](const QString& root, EnvironmentScope& env) {
             env.set("XDG_RUNTIME_DIR", {});
             QDir().mkpath(root + u"/elsewhere"_s);
             // Here the per-user folder itself is a link, so no folder is used at all; the later
             // check that elsewhere stays empty shows nothing was created through the link.
             QFile::link(root + u"/elsewhere"_s, root + u'/' + ownFolderName());
         },
         "", "(a link, not a folder); callbacks from the browser cannot reach this program"},
        {"a folder others can reach",
         [](const QString& root, EnvironmentScope& env) {
             env.set("XDG_RUNTIME_DIR", {});
             QDir().mkpath(root + u'/' + ownFolderName());
             // The folder is left reachable by others, and the expected result is no folder, not
             // this one.
             QFile::setPermissions(root + u'/' + ownFolderName(), QFileDevice::Permissions(0x7777));
         },
         "", "(open to other users (mode 777))"},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        EnvironmentScope env;
        // TMPDIR points at the case's root, so the fallback folder lands inside the temporary
        // directory and goes away with it.
        env.set("TMPDIR", QFile::encodeName(root.path()));
        c.arrange(root.path(), env);
        // The capture starts before instanceSocketFolder, so the warning it logs while choosing a
        // folder is caught.
        StdoutCapture out;
        const QString folder = websession::instanceSocketFolder();
        // Turns the case's folder field into the absolute path expected from instanceSocketFolder.
        const QString expected = QByteArrayView(c.folder) == "own" ? root.filePath(ownFolderName())
                                 : QByteArrayView(c.folder).empty()
                                     ? QString()
                                     : root.filePath(QString::fromLatin1(c.folder));
        EXPECT_EQ(folder, expected) << c.name;
        if (*c.logged) {
            EXPECT_TRUE(out.text().contains(QString::fromUtf8(c.logged)))
                << c.name << ": " << out.text().toStdString();
        }
        if (folder.isEmpty()) {
            // No channel: the program starts on its own and writes nothing through the link.
            websession::InstanceChannel channel;
            EXPECT_FALSE(channel.listen()) << c.name;
            EXPECT_EQ(StandInBrowser::forward(QUrl(u"velmordjhost://auth/callback?id_token=t"_s)), 3)
                << c.name;
            EXPECT_TRUE(QDir(root.filePath(u"elsewhere"_s)).isEmpty()) << c.name;
            continue;
        }
        struct stat info {};
        // lstat reports a link as a link rather than as its target; the mode must be exactly owner
        // read, write and search, with nothing for group or others.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0) << c.name;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << c.name;
        websession::InstanceChannel channel;
        ASSERT_TRUE(channel.listen()) << c.name;
        // The socket lives inside the chosen folder, so the folder's privacy covers it.
        EXPECT_TRUE(websession::instanceSocketPath().startsWith(folder + u'/')) << c.name;
        int activations = 0;
        QObject::connect(&channel, &websession::InstanceChannel::activationRequested, [&] { ++activations; });
        QProcess plain;
        // Run with no arguments, the forwarder asks for activation; reaching this listener shows
        // that the forwarder uses the socket in the chosen folder.
        plain.start(QStringLiteral(VELMOR_FORWARDER), {});
        ASSERT_TRUE(plain.waitForFinished(10'000));
        EXPECT_EQ(plain.exitCode(), 0) << c.name;
        EXPECT_TRUE(waitUntil([&] { return activations == 1; })) << c.name;
    }
}

// A socket of another user where the program would listen gets nothing: the sender checks the
// listener's user before it sends and then starts on its own, which takes the socket's place;
// the listener takes nothing from another user either.
TEST(InstanceChannel, AnotherUsersSocketIsRefused) {
    PrivateRuntimeDir runtime;
    // planted listens first at the shared path; at the end, heard must still be zero.
    websession::InstanceChannel planted; // plays the other user's program
    ASSERT_TRUE(planted.listen());
    int heard = 0;
    QObject::connect(&planted, &websession::InstanceChannel::urlReceived, [&] { ++heard; });
    QObject::connect(&planted, &websession::InstanceChannel::activationRequested, [&] { ++heard; });

    const QUrl callback(u"velmordjhost://auth/callback?id_token=secret.token&state=S"_s);
    StdoutCapture out;
    // When the sender's check says the listener belongs to another user, nothing is sent and the
    // result is 3, as if nobody answered.
    EXPECT_EQ(forwardInProcess(callback, anotherUser), 3) << "the program starts on its own";
    const QString refusal = out.text();
    EXPECT_TRUE(refusal.contains(u"⚠️ Refused the sign-in channel at "_s +
                                 websession::instanceSocketPath() + u": it is held by another user (uid "_s))
        << refusal.toStdString();
    // The token in the callback must stay out of the log; only the socket path and the owner's uid
    // appear.
    EXPECT_FALSE(refusal.contains(u"secret"_s));

    // Starting on its own, the program replaces the other user's socket.
    websession::InstanceChannel own;
    // With the check saying the holder is another user, listen takes over planted's path instead
    // of failing the way a second instance of the same user does.
    own.setPeerCheck(anotherUser);
    StdoutCapture replaced;
    ASSERT_TRUE(own.listen());
    EXPECT_TRUE(replaced.text().contains(u"⚠️ Replaced a socket of another user (uid "_s));
    // While the check says "another user", nothing sent is taken.
    int checked = 0;
    // This check counts its calls and refuses. One call shows that the connection reached the
    // listener and was judged, and nothing may be received from it.
    own.setPeerCheck([&](uid_t) {
        ++checked;
        return false;
    });
    std::vector<QUrl> received;
    QObject::connect(&own, &websession::InstanceChannel::urlReceived,
                     [&](const QUrl& url) { received.push_back(url); });
    // The sender still reports success; the refusal is the listener's, and it shows only through
    // checked.
    EXPECT_EQ(StandInBrowser::forward(callback), 0);
    ASSERT_TRUE(waitUntil([&] { return checked == 1; }));
    // Once the listener accepts its own user again, the same callback arrives exactly once; the
    // refused one was not kept for later delivery.
    own.setPeerCheck(websession::isOwnUser);
    EXPECT_EQ(StandInBrowser::forward(callback), 0);
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<QUrl>{callback});
    EXPECT_EQ(heard, 0);
}

// The session completes once: with the matching callback, never with a stray one.
TEST(WebAuthSession, CompletesOnceWithMatchingState) {
    PrivateRuntimeDir runtime;
    websession::InstanceChannel channel;
    int completions = 0;
    std::optional<QUrl> completedWith;
    // The browser opener is replaced below with one that reports success, so start succeeds
    // without launching anything.
    websession::WebAuthSession session(QUrl(u"http://127.0.0.1:1/auth/authorize"_s), u"velmordjhost"_s,
                                       u"STATE-1"_s, channel,
                                       [&](std::optional<QUrl> url, std::optional<DomainError> error) {
                                           ++completions;
                                           completedWith = url;
                                           EXPECT_FALSE(error);
                                       });
    session.setBrowserOpener([](const QUrl&) { return true; });
    ASSERT_TRUE(session.start());

    StdoutCapture out;
    // Three stray callbacks: a wrong scheme, a wrong state, and no state at all. None of them
    // completes the session.
    Q_EMIT channel.urlReceived(QUrl(u"otherscheme://auth?state=STATE-1"_s));
    Q_EMIT channel.urlReceived(QUrl(u"velmordjhost://auth?state=STATE-2&id_token=secret"_s));
    Q_EMIT channel.urlReceived(QUrl(u"velmordjhost://auth?id_token=secret"_s));
    EXPECT_EQ(completions, 0);
    // The state may come in the fragment. This callback completes the session, and neither the
    // later matching callback nor cancel completes it a second time.
    Q_EMIT channel.urlReceived(QUrl(u"velmordjhost://auth#state=STATE-1&id_token=t"_s));
    Q_EMIT channel.urlReceived(QUrl(u"velmordjhost://auth?state=STATE-1&id_token=again"_s));
    session.cancel();
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(completedWith);
    EXPECT_EQ(completedWith->fragment(), u"state=STATE-1&id_token=t"_s);
    const QString log = out.text();
    EXPECT_TRUE(log.contains(
        u"⚠️ [WebAuthSession] Ignored a callback whose state does not match: velmordjhost://auth"_s));
    EXPECT_FALSE(log.contains(u"secret"_s)) << "no query or fragment in the log";
}

// Cancel and time-out both complete with the cancel code; a browser that fails is an error.
TEST(WebAuthSession, CancelTimeoutAndBrowserFailure) {
    PrivateRuntimeDir runtime;
    websession::InstanceChannel channel;
    const struct {
        const char* name;
        bool browserOpens;
        bool cancel;
        int code;
    } cases[] = {
        {"cancel", true, true, websession::canceledLogin},
        {"time-out", true, false, websession::canceledLogin},
        {"no browser", false, false, websession::browserFailed},
    };
    for (const auto& c : cases) {
        std::optional<DomainError> failure;
        bool done = false;
        websession::WebAuthSession session(QUrl(u"http://127.0.0.1:1/a"_s), u"velmordjhost"_s, u"S"_s,
                                           channel,
                                           [&](std::optional<QUrl> url, std::optional<DomainError> error) {
                                               EXPECT_FALSE(url);
                                               failure = error;
                                               done = true;
                                           });
        // The short time-out lets the time-out case end within waitUntil; the other cases end
        // earlier, through cancel or the failing opener.
        session.setTimeout(std::chrono::milliseconds(200));
        const bool opens = c.browserOpens;
        session.setBrowserOpener([opens](const QUrl&) { return opens; });
        session.start();
        if (c.cancel)
            session.cancel();
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.name;
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->domain(), websession::errorDomain);
        EXPECT_EQ(failure->code(), c.code) << c.name;
        // However the session ended, it no longer waits.
        EXPECT_FALSE(session.isWaiting());
    }
}

// The log form of an address keeps scheme, host and path only, alone or inside any text.
TEST(Redaction, AddressesLoseQueryFragmentAndUserInfo) {
    EXPECT_EQ(redactedUrl(QUrl(u"velmordjhost://auth/callback?id_token=x&state=y#id_token=z"_s)),
              u"velmordjhost://auth/callback"_s);
    EXPECT_EQ(redactedUrl(QUrl(u"https://user:pw@h.example/p?q=1"_s)), u"https://h.example/p"_s);
    // Addresses inside free text are found by their scheme and cut at the query or fragment. In
    // the third case, the period after the fragment goes with it. A path or a time with no scheme
    // is left alone.
    const struct {
        QString text, redacted;
    } cases[] = {
        {u"xdg-open: no method available for opening 'http://127.0.0.1:8095/auth/authorize?state=S&nonce=N'"_s,
         u"xdg-open: no method available for opening 'http://127.0.0.1:8095/auth/authorize'"_s},
        {u"Unable to detect a web browser to launch 'https://h.example/a?x=1#f' now"_s,
         u"Unable to detect a web browser to launch 'https://h.example/a' now"_s},
        {u"two: a://h/1?t=1 and b://h/2#t=2."_s, u"two: a://h/1 and b://h/2"_s},
        {u"no address, a path /tmp/x?y and a time 12:30"_s,
         u"no address, a path /tmp/x?y and a time 12:30"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redactedAddresses(c.text), c.redacted) << c.text.toStdString();
}

// With no browser given, the desktop's is asked through xdg-open: a launcher that fails ends
// the sign-in as "could not be opened" at once, and its message keeps no query; one that takes
// the address leaves the sign-in waiting.
TEST(WebAuthSession, DesktopBrowserThroughXdgOpen) {
    if (QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed (scripts/setup.sh installs it)";
    PrivateRuntimeDir runtime;
    websession::InstanceChannel channel;
    const QByteArray browserBefore = qgetenv("BROWSER");
    const QByteArray desktopBefore = qgetenv("XDG_CURRENT_DESKTOP");
    const QByteArray displayBefore = qgetenv("DISPLAY");
    // With no desktop or display named, xdg-open falls back to the command in BROWSER, so "false"
    // makes opening fail and "true" makes it succeed.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DISPLAY");
    for (const char* browser : {"false", "true"}) {
        SCOPED_TRACE(browser);
        qputenv("BROWSER", browser);
        std::optional<DomainError> failure;
        StdoutCapture out;
        websession::WebAuthSession session(
            QUrl(u"http://127.0.0.1:1/auth/authorize?state=S&nonce=SECRET"_s), u"velmordjhost"_s, u"S"_s,
            channel, [&](std::optional<QUrl>, std::optional<DomainError> error) { failure = error; });
        ASSERT_TRUE(session.start());
        const bool opens = qstrcmp(browser, "true") == 0;
        if (opens) {
            // Waits a fixed 1.5 seconds on a condition that never holds, which gives a failing
            // launcher time to report; the session must still be waiting.
            waitUntil([] { return false; }, std::chrono::milliseconds(1500));
            EXPECT_TRUE(session.isWaiting());
            session.cancel();
        } else {
            ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
            EXPECT_EQ(failure->code(), websession::browserFailed);
            const QString log = out.text();
            // The logged launcher message keeps the address up to its path and the closing quote,
            // but not the query with its nonce.
            EXPECT_TRUE(log.contains(u"http://127.0.0.1:1/auth/authorize'"_s)) << log.toStdString();
            EXPECT_FALSE(log.contains(u"SECRET"_s)) << log.toStdString();
        }
    }
    qputenv("BROWSER", browserBefore);
    qputenv("XDG_CURRENT_DESKTOP", desktopBefore);
    qputenv("DISPLAY", displayBefore);
}

// The .desktop entry handles the scheme and becomes its default, keeping other defaults.
TEST(DesktopEntry, InstallsSchemeHandler) {
    QTemporaryDir data;
    QFile existing(data.filePath(u"applications/mimeapps.list"_s));
    QDir().mkpath(data.filePath(u"applications"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // The list holds another default, an old handler for the scheme and an added association, to
    // show which lines the install keeps and which it replaces.
    existing.write(
        "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/velmordjhost=old.desktop\n"
        "[Added Associations]\nimage/png=viewer.desktop\n");
    existing.close();

    // A path with a space and a dollar sign is quoted in Exec, with the dollar escaped. A second
    // install with a plain path rewrites the entry without quotes.
    ASSERT_TRUE(websession::installSchemeHandler(u"velmordjhost"_s, u"/opt/Velmor DJ/bin/velmor$host"_s,
                                                 data.path()));
    QFile entry(data.filePath(u"applications/Halvorn.Pelbrook.Mac.desktop"_s));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(u"MimeType=x-scheme-handler/velmordjhost;\n"_s));
    EXPECT_TRUE(text.contains(uR"(Exec="/opt/Velmor DJ/bin/velmor\\$host" %u)"_s)) << text.toStdString();
    ASSERT_TRUE(websession::installSchemeHandler(u"velmordjhost"_s, u"/opt/velmor/bin/velmor-dj-host"_s,
                                                 data.path()));
    entry.close();
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("Exec=/opt/velmor/bin/velmor-dj-host %u\n"))
        << "a plain path stays unquoted";

    // Other defaults and associations survive, while the scheme now points at the new entry and
    // the old handler is gone.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    const QString list = QString::fromUtf8(existing.readAll());
    EXPECT_TRUE(list.contains(u"text/html=browser.desktop"_s));
    EXPECT_TRUE(list.contains(u"x-scheme-handler/velmordjhost=Halvorn.Pelbrook.Mac.desktop"_s));
    EXPECT_FALSE(list.contains(u"old.desktop"_s));
    EXPECT_TRUE(list.contains(u"image/png=viewer.desktop"_s));
}

// The desktop's route for a callback: xdg-open finds the scheme's .desktop entry and starts the
// program's second process with the address, which hands it to the running instance.
TEST(DesktopEntry, XdgOpenHandsTheCallbackToTheRunningInstance) {
    if (QStandardPaths::findExecutable(u"xdg-open"_s).isEmpty())
        GTEST_SKIP() << "xdg-utils is not installed (scripts/setup.sh installs it)";
    PrivateRuntimeDir runtime;
    QTemporaryDir home;
    // The handler entry runs the forwarder binary and is written to a data folder that the
    // xdg-open process is given below through XDG_DATA_HOME.
    ASSERT_TRUE(websession::installSchemeHandler(u"velmordjhost"_s, QStringLiteral(VELMOR_FORWARDER),
                                                 home.filePath(u"data"_s)));
    websession::InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    std::optional<QUrl> received;
    QObject::connect(&channel, &websession::InstanceChannel::urlReceived,
                     [&](const QUrl& url) { received = url; });

    // A fresh HOME and fresh XDG folders keep the user's own associations out of xdg-open's
    // lookup.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, home.path());
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    environment.remove(u"XDG_CURRENT_DESKTOP"_s);
    // xdg-open asks the scheme's handler only where a display is named; none is opened.
    environment.insert(u"DISPLAY"_s, u":velmor-none"_s);
    QProcess xdgOpen;
    xdgOpen.setProcessEnvironment(environment);
    const QUrl callback(u"velmordjhost://auth/callback?id_token=a.b.&state=S-1"_s);
    xdgOpen.start(u"xdg-open"_s, {QString::fromUtf8(callback.toEncoded())});
    // Waits for both the address and the end of xdg-open, so its exit code is final when it is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return received.has_value() && xdgOpen.state() == QProcess::NotRunning; }))
        << xdgOpen.readAll().toStdString();
    EXPECT_EQ(xdgOpen.exitCode(), 0);
    EXPECT_EQ(*received, callback);
}
