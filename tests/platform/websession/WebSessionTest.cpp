#include "platform/websession/DesktopEntry.h"
#include "platform/websession/InstanceChannel.h"
#include "platform/websession/WebAuthSession.h"
#include "tests/support/SessionFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// A second start hands its address to the running instance, or asks it to come forward;
// with no instance it reports that nobody answered.
TEST(InstanceChannel, SecondProcessForwardsOrReportsNobody) {
    PrivateRuntimeDir runtime;
    EXPECT_EQ(StandInBrowser::forward(QUrl(u"velmordjhost://auth/callback?id_token=t"_s)), 3);

    websession::InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    websession::InstanceChannel rival;
    EXPECT_FALSE(rival.listen()) << "one instance per user";

    std::vector<QUrl> received;
    int activations = 0;
    QObject::connect(&channel, &websession::InstanceChannel::urlReceived,
                     [&](const QUrl& url) { received.push_back(url); });
    QObject::connect(&channel, &websession::InstanceChannel::activationRequested, [&] { ++activations; });

    const QUrl callback(u"velmordjhost://auth/callback?id_token=a.b.&state=S%20T#x=1"_s);
    EXPECT_EQ(StandInBrowser::forward(callback), 0);
    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0], callback);

    QProcess plain;
    plain.start(QStringLiteral(VELMOR_FORWARDER), {u"--some-option"_s});
    ASSERT_TRUE(plain.waitForFinished(10'000));
    EXPECT_EQ(plain.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
}

// A socket file left behind by a program that died is taken over.
TEST(InstanceChannel, StaleSocketIsTakenOver) {
    PrivateRuntimeDir runtime;
    QFile stale(websession::instanceSocketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    websession::InstanceChannel channel;
    EXPECT_TRUE(channel.listen());
}

// The session completes once: with the matching callback, never with a stray one.
TEST(WebAuthSession, CompletesOnceWithMatchingState) {
    PrivateRuntimeDir runtime;
    websession::InstanceChannel channel;
    int completions = 0;
    std::optional<QUrl> completedWith;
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
    Q_EMIT channel.urlReceived(QUrl(u"otherscheme://auth?state=STATE-1"_s));
    Q_EMIT channel.urlReceived(QUrl(u"velmordjhost://auth?state=STATE-2&id_token=secret"_s));
    Q_EMIT channel.urlReceived(QUrl(u"velmordjhost://auth?id_token=secret"_s));
    EXPECT_EQ(completions, 0);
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
        EXPECT_FALSE(session.isWaiting());
    }
}

// The log form of an address keeps scheme, host and path only.
TEST(WebAuthSession, RedactedUrl) {
    EXPECT_EQ(websession::redactedUrl(QUrl(u"velmordjhost://auth/callback?id_token=x&state=y#id_token=z"_s)),
              u"velmordjhost://auth/callback"_s);
    EXPECT_EQ(websession::redactedUrl(QUrl(u"https://user:pw@h.example/p?q=1"_s)), u"https://h.example/p"_s);
}

// The .desktop entry handles the scheme and becomes its default, keeping other defaults.
TEST(DesktopEntry, InstallsSchemeHandler) {
    QTemporaryDir data;
    QFile existing(data.filePath(u"applications/mimeapps.list"_s));
    QDir().mkpath(data.filePath(u"applications"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(
        "[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/velmordjhost=old.desktop\n"
        "[Added Associations]\nimage/png=viewer.desktop\n");
    existing.close();

    ASSERT_TRUE(websession::installSchemeHandler(u"velmordjhost"_s, u"/opt/Velmor DJ/bin/velmor$host"_s,
                                                 data.path()));
    QFile entry(data.filePath(u"applications/Halvorn.Pelbrook.Mac.desktop"_s));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(u"MimeType=x-scheme-handler/velmordjhost;\n"_s));
    EXPECT_TRUE(text.contains(uR"(Exec="/opt/Velmor DJ/bin/velmor\\$host" %u)"_s)) << text.toStdString();

    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    const QString list = QString::fromUtf8(existing.readAll());
    EXPECT_TRUE(list.contains(u"text/html=browser.desktop"_s));
    EXPECT_TRUE(list.contains(u"x-scheme-handler/velmordjhost=Halvorn.Pelbrook.Mac.desktop"_s));
    EXPECT_FALSE(list.contains(u"old.desktop"_s));
    EXPECT_TRUE(list.contains(u"image/png=viewer.desktop"_s));
}
