#include "app/SignInRequiredView.h"
#include "appstate/AppleAuth.h"
#include "platform/websession/InstanceChannel.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/WaitUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

// "Cancel" while signing in (the browser tab was closed, nothing will come back): the screen is
// at its start at once, with no error line, and signs in again; a cancel that did not come from
// the screen's button (a time-out) still shows why the attempt ended.
TEST(SignInScreen, CancelWhileSigningInReturnsToTheStart) {
    PrivateRuntimeDir runtime;
    websession::InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    AuthFixture f;
    const config::ServiceConfig c = stackConfig(u"unused"_s);
    int opened = 0;
    AppleAuth::Services services;
    services.auth = f.auth.get();
    services.channel = &channel;
    services.browser = [&](const QUrl&) {
        ++opened;
        return true;
    };
    AppleAuth appleAuth(
        {c.appleServicesId, c.appleAuthorizeUrl, c.signInCallbackUrl, c.urlScheme, c.signInRedirectDomain},
        std::move(services));
    SignInRequiredView screen(appleAuth, QUrl(u"https://velmor.example"_s));
    screen.resize(1000, 700);
    screen.show();
    EXPECT_TRUE(screen.cancelButton()->isHidden());

    QTest::mouseClick(screen.signInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opened == 1; }));
    EXPECT_FALSE(screen.signInButton()->isEnabled());
    EXPECT_EQ(screen.buttonText()->text(), u"Signing In..."_s);
    ASSERT_TRUE(screen.cancelButton()->isVisible());
    EXPECT_TRUE(screen.cancelButton()->isEnabled());

    QTest::mouseClick(screen.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen.isSigningIn(); }, 1s));
    EXPECT_TRUE(screen.signInButton()->isEnabled());
    EXPECT_EQ(screen.buttonText()->text(), u"Sign in with Apple"_s);
    EXPECT_TRUE(screen.cancelButton()->isHidden());
    EXPECT_FALSE(screen.errorMessage());
    EXPECT_TRUE(screen.errorLine()->isHidden());
    EXPECT_FALSE(appleAuth.isSigningIn());
    EXPECT_FALSE(appleAuth.signInError());

    QTest::mouseClick(screen.signInButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return opened == 2; })) << "a new attempt opens the browser again";
    ASSERT_TRUE(screen.isSigningIn());
    appleAuth.cancelSignIn(); // as the session's time-out ends it
    ASSERT_TRUE(waitUntil([&] { return !screen.isSigningIn(); }, 1s));
    ASSERT_TRUE(screen.errorMessage());
    EXPECT_TRUE(screen.errorMessage()->startsWith(u"Sign in failed: "_s));
    EXPECT_FALSE(screen.errorLine()->isHidden());
}

// The account deleted on another device: the refresh that finds it gone signs the DJ out, and
// the sign-in screen shown then says why on its error line; a screen made later says nothing.
TEST(SignInScreen, SaysWhyTheServiceSignedTheDJOut) {
    AuthFixture f;
    run(f.auth->signIn(
        {devstack::unsignedAppleIdToken(u"gone-elsewhere"_s + QUuid::createUuid().toString(), {}), {}}));
    AppleAuth::Services services;
    services.auth = f.auth.get();
    AppleAuth appleAuth({}, std::move(services));
    const std::optional<QString> token = run(f.auth->idToken(false));
    ASSERT_TRUE(token);
    devstack::deleteUser(*token);

    EXPECT_FALSE(run(f.auth->idToken(true)));
    EXPECT_FALSE(f.auth->currentUser());
    SignInRequiredView screen(appleAuth, QUrl(u"https://velmor.example"_s));
    screen.resize(1000, 700);
    screen.show();
    EXPECT_EQ(screen.errorMessage(), u"Signed out: Your session has expired. Please sign in again."_s);
    EXPECT_TRUE(screen.errorLine()->isVisible());

    SignInRequiredView later(appleAuth, QUrl(u"https://velmor.example"_s));
    EXPECT_FALSE(later.errorMessage()) << "the reason is shown once";
}
