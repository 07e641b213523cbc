#include "appstate/AppleAuth.h"

#include "appstate/MacAppState.h"
#include "platform/appcheck/AppCheck.h"
#include "platform/appcheck/DeviceCheckProviderFactory.h"
#include "platform/websession/InstanceChannel.h"
#include "tests/appstate/fixtures/StateFixture.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Joins the prefix, a dash and the first 12 hex digits of a fresh UUID, so each run uses Apple
// subjects that earlier runs have not tied to an account.
QString uniqueSubject(const char* prefix) {
    return QString::fromLatin1(prefix) + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Apple sign-in over the test stack: the stand-in pages, a browser that follows them and
// hands the callback to a second process, and the instance channel of this test.
struct SignInFixture {
    SignInFixture() {
        EXPECT_TRUE(channel.listen());
        appCheck.setProviderFactory(std::make_unique<appcheck::DeviceCheckProviderFactory>());
    }
    // Each call builds a new AppleAuth over the same fixture services; timeout bounds how long a
    // sign-in waits for its callback.
    std::unique_ptr<AppleAuth> makeAppleAuth(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const config::ServiceConfig c = stackConfig(u"unused"_s);
        AppleAuth::Services services;
        services.auth = f.auth.get();
        services.appCheck = &appCheck;
        services.channel = &channel;
        // Captures this, so the fixture must outlive the AppleAuth it returns.
        services.browser = [this](const QUrl& url) { return browser.open(url); };
        services.sessionTimeout = timeout;
        return std::make_unique<AppleAuth>(AppleAuth::Settings{c.appleServicesId, c.appleAuthorizeUrl,
                                                               c.signInCallbackUrl, c.urlScheme,
                                                               c.signInRedirectDomain},
                                           std::move(services));
    }

    // Declared first, so the private runtime dir is constructed before the channel and destroyed
    // after it.
    PrivateRuntimeDir runtime;
    websession::InstanceChannel channel;
    appcheck::AppCheck appCheck;
    AuthFixture f;
    StandInBrowser browser;
};

// Runs the task to its end and returns 0 when it completes. On a DomainError it returns the
// error's code and, when asked, stores its domain; other exceptions pass through.
int errorCodeOf(QCoro::Task<void> task, QString* domain = nullptr) {
    try {
        run(std::move(task));
    } catch (const DomainError& error) {
        if (domain)
            *domain = error.domain();
        return error.code();
    }
    return 0;
}

// The token carries the hash of "raw", matching the raw nonce that the callback tests pass to
// handleCallback.
QString tokenWithEmail(const QString& subject, const QString& email) {
    return devstack::unsignedAppleIdToken(subject, AppleAuth::sha256(u"raw"_s), email);
}

} // namespace

// Every nonce: 32 characters of the 64-character alphabet, never "W"; all 64 occur.
TEST(AppleAuthNonce, AlphabetAndLength) {
    // Ten digits, 25 upper-case letters without W, 26 lower-case letters and three symbols give
    // 64.
    const QString alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._"_s;
    ASSERT_EQ(alphabet.size(), 64);
    QSet<QChar> seen;
    // 500 nonces of 32 characters make 16000 draws, which is how the check below expects all 64
    // characters to appear.
    for (int i = 0; i < 500; ++i) {
        const QString nonce = AppleAuth::randomNonceString();
        ASSERT_EQ(nonce.size(), 32);
        for (const QChar ch : nonce) {
            ASSERT_TRUE(alphabet.contains(ch)) << nonce.toStdString();
            seen.insert(ch);
        }
        EXPECT_FALSE(nonce.contains(u'W'));
    }
    EXPECT_EQ(seen.size(), 64);
}

// SHA-256 is written as 64 lower-case hexadecimal digits of the UTF-8 bytes.
TEST(AppleAuthNonce, Sha256) {
    EXPECT_EQ(AppleAuth::sha256(u"abc"_s),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    // A non-ASCII character, to check that the input is hashed as its UTF-8 bytes.
    EXPECT_EQ(AppleAuth::sha256(u"é"_s),
              u"4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"_s)
        << "UTF-8 bytes";
    const QRegularExpression hex(u"^[0-9a-f]{64}$"_s);
    EXPECT_TRUE(hex.match(AppleAuth::sha256(AppleAuth::randomNonceString())).hasMatch());
}

// The authorization address carries the seven items in order, each once.
TEST(AppleAuthNonce, AuthorizationAddress) {
    SignInFixture s;
    const auto apple = s.makeAppleAuth();
    const QString hashed = AppleAuth::sha256(u"n"_s);
    const QUrl url = apple->authorizationUrl(u"STATE"_s, hashed);
    ASSERT_TRUE(url.isValid());
    // FullyDecoded makes the values compare as plain text, such as "code id_token" with its space.
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const QList<std::pair<QString, QString>> expected{
        {u"client_id"_s, u"Halvorn.Pelbrook.Mac.signin"_s},
        {u"redirect_uri"_s, u"http://"_s + devstack::webStandInHost() + u"/appleAuthCallback"_s},
        {u"response_type"_s, u"code id_token"_s},
        {u"response_mode"_s, u"form_post"_s},
        {u"scope"_s, u"name email"_s},
        {u"state"_s, u"STATE"_s},
        {u"nonce"_s, hashed},
    };
    // Comparing the whole list checks the order and that no item is repeated or extra.
    EXPECT_EQ(items, expected);
}

// The whole sign-in: browser, stand-in, second process, link of the anonymous user; the
// application state leaves the signed-out layout and starts the events stream.
TEST(AppleSignIn, FullSignInThroughSchemeForwarding) {
    SignInFixture s;
    // The anonymous user exists before the state is built, and the checks below expect the sign-in
    // to keep its uid.
    const auth::User anonymous = run(s.f.auth->signInAnonymously());
    StateFixture st(s.f.auth);
    const auto state = st.makeState();
    ASSERT_TRUE(waitUntil([&] { return state->currentUser() == anonymous; }));
    EXPECT_FALSE(state->isSignedIn());

    const auto apple = s.makeAppleAuth();
    s.browser.appleSubject = uniqueSubject("full");
    StdoutCapture out;
    bool sawBusy = false;
    // Records whether isSigningIn was ever true during the sign-in, since it is false again once
    // run returns.
    QObject::connect(apple.get(), &AppleAuth::isSigningInChanged, [&] { sawBusy |= apple->isSigningIn(); });
    run(apple->signInWithApple());

    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(apple->isSigningIn());
    EXPECT_FALSE(apple->signInError());
    EXPECT_EQ(s.browser.lastForwarderExit, 0) << "the callback went through the second process";
    ASSERT_TRUE(apple->user());
    EXPECT_EQ(apple->user()->uid, anonymous.uid) << "a link keeps the uid";
    EXPECT_FALSE(apple->user()->isAnonymous);
    ASSERT_TRUE(waitUntil([&] { return state->isSignedIn(); })) << "the link reaches the application state";
    EXPECT_EQ(state->currentUser()->uid, anonymous.uid);
    // The restarted events stream delivers its first list.
    ASSERT_TRUE(waitUntil([&] {
        const QString log = out.peek();
        // Searches only after the last listener start, so a load logged before the restart does
        // not count.
        const qsizetype restart = log.lastIndexOf(u"🔄 streamMyEvents: Starting listener"_s);
        return restart >= 0 && log.indexOf(u"✅ Loaded 0 events"_s, restart) >= 0;
    }));

    // Replaying the same callback after the sign-in changes nothing.
    EXPECT_EQ(StandInBrowser::forward(s.browser.lastCallback), 0);
    pause(std::chrono::milliseconds(300));

    const QString log = out.text();
    EXPECT_TRUE(log.contains(u"🔐 [AppleAuth] Callback URL: velmordjhost://auth/callback\n"_s))
        << log.toStdString();
    EXPECT_EQ(log.count(u"🔐 [AppleAuth] Callback URL:"_s), 1) << "the replay is not taken";
    EXPECT_TRUE(
        log.contains(u"🔐 [AppleAuth] Setting user - UID: "_s + anonymous.uid + u", isAnonymous: false"_s));
    EXPECT_TRUE(log.contains(u"   Is Signed In: true"_s));
    EXPECT_TRUE(log.contains(u"🔄 streamMyEvents: Starting listener for uid: "_s + anonymous.uid));
    EXPECT_TRUE(log.contains(u"✅ Loaded 0 events"_s));
    // These two checks require the log to print the callback address without its query or token.
    EXPECT_FALSE(log.contains(u"id_token="_s)) << "no token in the log";
    EXPECT_FALSE(log.contains(s.browser.lastCallback.query())) << "no query in the log";
}

// A callback with a wrong state is refused and the sign-in keeps waiting; Cancel ends it
// without an error text and throws the cancel code.
TEST(AppleSignIn, WrongStateRefusedThenCancel) {
    SignInFixture s;
    const auto apple = s.makeAppleAuth();
    // Swaps in a fresh random state, so the callback reaches the channel but fails the state
    // check.
    s.browser.tamper = [](QUrl url) {
        QUrlQuery query(url);
        query.removeQueryItem(u"state"_s);
        query.addQueryItem(u"state"_s, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        url.setQuery(query);
        return url;
    };
    StdoutCapture out;
    QCoro::Task<void> signIn = apple->signInWithApple();
    // The forwarder's exit of 0 shows the tampered callback was delivered, not dropped by the
    // browser.
    ASSERT_TRUE(waitUntil([&] { return s.browser.lastForwarderExit == 0; }));
    pause(std::chrono::milliseconds(300));
    EXPECT_TRUE(apple->isSigningIn()) << "still waiting for the right callback";

    apple->cancelSignIn();
    QString domain;
    // Cancel surfaces as websession's canceled-login code in websession's error domain, and leaves
    // no user in AppleAuth or in auth.
    EXPECT_EQ(errorCodeOf(std::move(signIn), &domain), websession::canceledLogin);
    EXPECT_EQ(domain, websession::errorDomain);
    EXPECT_FALSE(apple->isSigningIn());
    EXPECT_FALSE(apple->signInError());
    EXPECT_FALSE(apple->user());
    EXPECT_FALSE(s.f.auth->currentUser());
    EXPECT_TRUE(
        out.text().contains(u"⚠️ [WebAuthSession] Ignored a callback whose state does not match"_s));
    EXPECT_FALSE(out.text().contains(u"🔐 [AppleAuth] Callback URL:"_s));
}

// A sign-in that never completes times out like a cancel.
TEST(AppleSignIn, TimeOutIsACancel) {
    SignInFixture s;
    const auto apple = s.makeAppleAuth(std::chrono::milliseconds(300));
    // With a 300 ms session time-out, the sign-in ends quickly and reports the same code as a
    // cancel.
    s.browser.appleSubject = u"bad subject!"_s; // the stand-in refuses it: no callback ever comes
    EXPECT_EQ(errorCodeOf(apple->signInWithApple()), websession::canceledLogin);
    EXPECT_FALSE(apple->isSigningIn());
    EXPECT_FALSE(apple->signInError());
}

// Where the identity token is taken from: query over fragment, fragment pieces with a
// second "=" ignored, the later duplicate wins.
TEST(AppleSignIn, CallbackTokenTable) {
    SignInFixture s;
    const auto apple = s.makeAppleAuth();
    // Unique addresses: the emulator asks for confirmation when an address is reused.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString emailA = u"query-"_s + tag + u"@a.test"_s;
    const QString emailB = u"fragment-"_s + tag + u"@b.test"_s;
    const QString emailC = u"later-"_s + tag + u"@c.test"_s;
    const QString a = tokenWithEmail(uniqueSubject("qa"), emailA);
    const QString b = tokenWithEmail(uniqueSubject("fb"), emailB);
    const QString c = tokenWithEmail(uniqueSubject("fc"), emailC);
    // In "second = ignored" the piece id_token=c=x has a second "=", so it is skipped and b's
    // address is expected; in "empty query value" the empty query value leaves the fragment's b.
    const struct {
        const char* name;
        QString address;
        QString email;
    } cases[] = {
        {"query over fragment", u"velmordjhost://auth/callback?id_token="_s + a + u"#id_token="_s + b,
         emailA},
        {"fragment only", u"velmordjhost://auth/callback?state=S#state=S&id_token="_s + b, emailB},
        {"empty query value", u"velmordjhost://auth/callback?id_token=#id_token="_s + b, emailB},
        {"second = ignored", u"velmordjhost://auth/callback#id_token="_s + b + u"&id_token="_s + c + u"=x"_s,
         emailB},
        {"later duplicate wins", u"velmordjhost://auth/callback#id_token="_s + b + u"&id_token="_s + c,
         emailC},
    };
    // Each case signs out again so the next one starts with no current user; the email shows which
    // token was taken.
    for (const auto& t : cases) {
        run(apple->handleCallback(QUrl(t.address), u"raw"_s));
        ASSERT_TRUE(apple->user()) << t.name;
        EXPECT_EQ(apple->user()->email, t.email) << t.name;
        s.f.auth->signOut();
    }
}

// No token at all: the -3 error and its three lines, naming items without their values.
TEST(AppleSignIn, NoTokenGivesMinusThree) {
    SignInFixture s;
    const auto apple = s.makeAppleAuth();
    // In the first case the lines name state and code, then only access, because x=1=2 has a
    // second "="; no values appear. A bare address gives [] and nil.
    const struct {
        QString address;
        QString queryLine;
        QString fragmentLine;
    } cases[] = {
        {u"velmordjhost://auth/callback?state=S1&code=C1#access=A1&x=1=2"_s,
         uR"(   Query items: ["state", "code"])"_s, uR"(   Fragment: ["access"])"_s},
        {u"velmordjhost://auth/callback"_s, u"   Query items: []"_s, u"   Fragment: nil"_s},
    };
    // A fresh capture for each case, so the expected output is exactly those four lines.
    for (const auto& t : cases) {
        StdoutCapture out;
        QString domain;
        EXPECT_EQ(errorCodeOf(apple->handleCallback(QUrl(t.address), u"raw"_s), &domain), -3);
        EXPECT_EQ(domain, u"AppleAuth"_s);
        const QString expected = u"🔐 [AppleAuth] Callback URL: velmordjhost://auth/callback\n"_s
                                 u"❌ [AppleAuth] No id_token found in URL\n"_s +
                                 t.queryLine + u'\n' + t.fragmentLine + u'\n';
        EXPECT_EQ(out.text(), expected);
    }
}

// A callback delivering no token fails the sign-in with the -3 text in signInError.
TEST(AppleSignIn, NoTokenSignInError) {
    SignInFixture s;
    const auto apple = s.makeAppleAuth();
    s.browser.tamper = [](QUrl url) {
        QUrlQuery query(url);
        // Removes id_token from the query only.
        query.removeAllQueryItems(u"id_token"_s);
        url.setQuery(query);
        return url;
    };
    EXPECT_EQ(errorCodeOf(apple->signInWithApple()), -3);
    ASSERT_TRUE(apple->signInError());
    EXPECT_TRUE(apple->signInError()->startsWith(u"No ID token in callback."_s));
}

// An Apple ID already tied to another user: 17025, then that user becomes current.
TEST(AppleSignIn, CredentialInUseSwitchesToOwner) {
    const QString subject = uniqueSubject("owner");
    AuthFixture owner;
    // A separate AuthFixture signs this subject in first, so the Apple ID already belongs to
    // another user.
    const auth::User first = run(owner.auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}}));

    SignInFixture s;
    const auth::User anonymous = run(s.f.auth->signInAnonymously());
    const auto apple = s.makeAppleAuth();
    s.browser.appleSubject = subject;
    // run returns without throwing, and the owner's uid then replaces the anonymous one.
    run(apple->signInWithApple());
    ASSERT_TRUE(apple->user());
    EXPECT_EQ(apple->user()->uid, first.uid);
    EXPECT_NE(apple->user()->uid, anonymous.uid);
    EXPECT_EQ(s.f.auth->currentUser()->uid, first.uid);
}

// Sign-out signs out, then in anonymously; the application state hears both.
TEST(AppleSignIn, SignOutThenAnonymous) {
    SignInFixture s;
    const auth::User apple0 =
        run(s.f.auth->signIn({devstack::unsignedAppleIdToken(uniqueSubject("out"), {}), {}}));
    StateFixture st(s.f.auth);
    const auto state = st.makeState();
    ASSERT_TRUE(waitUntil([&] { return state->isSignedIn(); }));
    std::vector<std::optional<auth::User>> reported;
    // Records the user on each change, to check the order: first signed out, then the new
    // anonymous user.
    QObject::connect(state.get(), &MacAppState::currentUserChanged,
                     [&] { reported.push_back(state->currentUser()); });

    const auto apple = s.makeAppleAuth();
    int ready = 0;
    QObject::connect(apple.get(), &AppleAuth::didAuthReady, [&] { ++ready; });
    // The sign-out shows at once, while the anonymous sign-in that follows is announced later by
    // didAuthReady.
    apple->signOut();
    EXPECT_FALSE(s.f.auth->currentUser()) << "signed out at once";
    ASSERT_TRUE(waitUntil([&] { return ready == 1; }));
    ASSERT_TRUE(apple->user());
    EXPECT_TRUE(apple->user()->isAnonymous);
    EXPECT_NE(apple->user()->uid, apple0.uid);
    ASSERT_TRUE(waitUntil([&] { return reported.size() == 2; }));
    EXPECT_FALSE(reported[0]);
    EXPECT_EQ(reported[1], apple->user());
    // An anonymous user does not count as signed in.
    EXPECT_FALSE(state->isSignedIn());
}
