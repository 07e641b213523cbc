#include "app/MainWindow.h"
#include "app/SignInRequiredView.h"
#include "appstate/AppleAuth.h"
#include "platform/style/Look.h"
#include "platform/websession/InstanceChannel.h"
#include "tests/app/fixtures/ShellFixture.h"
#include "tests/support/DevStack.h"
#include "tests/support/SessionFixtures.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The Apple sign-in on the test stack, with a stand-in for the browser that counts the pages
// it is asked to open and never answers.
struct AppleSignIn {
    AppleSignIn() {
        EXPECT_TRUE(channel.listen());
        const config::ServiceConfig c = stackConfig(u"unused"_s);
        AppleAuth::Services services;
        services.auth = f.auth.get();
        services.channel = &channel;
        services.browser = [this](const QUrl&) {
            ++opened;
            return true;
        };
        appleAuth = std::make_unique<AppleAuth>(AppleAuth::Settings{c.appleServicesId, c.appleAuthorizeUrl,
                                                                    c.signInCallbackUrl, c.urlScheme,
                                                                    c.signInRedirectDomain},
                                                std::move(services));
    }

    PrivateRuntimeDir runtime;
    websession::InstanceChannel channel;
    AuthFixture f;
    int opened = 0;
    std::unique_ptr<AppleAuth> appleAuth;
};

// Where a part of the sign-in screen lies on it.
QRect onScreen(const QWidget* part, const QWidget* screen) {
    return QRect(part->mapTo(screen, QPoint(0, 0)), part->size());
}

// Every text, picture and button the DJ sees on the screen; what a button holds is part of it.
QList<QWidget*> visibleParts(QWidget* screen) {
    QList<QWidget*> parts;
    for (QWidget* child : screen->findChildren<QWidget*>()) {
        if (!(qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child)) ||
            !child->isVisibleTo(screen))
            continue;
        bool inButton = false;
        for (QWidget* up = child->parentWidget(); up && up != screen; up = up->parentWidget())
            inButton = inButton || qobject_cast<QAbstractButton*>(up);
        if (!inButton)
            parts.append(child);
    }
    return parts;
}

QString partName(const QWidget* part) {
    if (const auto* label = qobject_cast<const QLabel*>(part))
        return label->pixmap().isNull() ? label->text() : u"the icon"_s;
    const auto* button = static_cast<const QAbstractButton*>(part);
    return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
}

} // namespace

// "Cancel" while signing in (the browser tab was closed, nothing will come back): the screen is
// at its start at once, with no error line, and signs in again; a cancel that did not come from
// the screen's button (a time-out) still shows why the attempt ended.
TEST(SignInScreen, CancelWhileSigningInReturnsToTheStart) {
    AppleSignIn signIn;
    int& opened = signIn.opened;
    AppleAuth& appleAuth = *signIn.appleAuth;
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

// In the main window at its minimum size (its menu bar included) and at its default size,
// before an attempt, while one runs (with its cancel button) and after a failed one (with the
// error line): every text, the icon and every button of the sign-in screen whole, on the
// screen and apart from one another.
TEST(SignInScreen, EveryPartWholeAndApartInTheWindow) {
    style::applyDarkAppearance(*qApp);
    AppleSignIn signIn;
    ShellFixture f;
    MainWindow window(MainWindowView::Dependencies{*f.state, *signIn.appleAuth, *f.preferences, *f.scanner,
                                                   f.subsystems->screens, QUrl(u"https://velmor.example"_s)});
    window.show();
    SignInRequiredView* screen = window.view()->signInScreen();
    ASSERT_NE(screen, nullptr);
    const std::pair<const char*, qsizetype> stages[] = {
        {"ready", 9}, {"signing in", 10}, {"after a failed attempt", 10}};
    for (const auto& [stage, partCount] : stages) {
        if (stage == stages[1].first) {
            QTest::mouseClick(screen->signInButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return signIn.opened == 1; }));
        } else if (stage == stages[2].first) {
            signIn.appleAuth->cancelSignIn(); // as the session's time-out ends it
            ASSERT_TRUE(waitUntil([&] { return screen->errorMessage().has_value(); }));
        }
        for (const QSize size : {QSize(900, 600), QSize(1200, 800), QSize(900, 600)}) {
            SCOPED_TRACE(u"%1, %2 × %3"_s.arg(QString::fromUtf8(stage))
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
            window.resize(size);
            QTest::qWait(50);
            ASSERT_EQ(window.size(), size);
            const QList<QWidget*> parts = visibleParts(screen);
            ASSERT_EQ(parts.size(), partCount);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                const QWidget* part = parts[i];
                const QRect area = onScreen(part, screen);
                SCOPED_TRACE(partName(part).toStdString());
                EXPECT_TRUE(screen->rect().contains(area));
                const auto* label = qobject_cast<const QLabel*>(part);
                const bool wraps = label && label->wordWrap();
                EXPECT_GE(part->height(),
                          wraps ? label->heightForWidth(label->width()) : part->sizeHint().height());
                if (!wraps) {
                    EXPECT_GE(part->width(), part->sizeHint().width());
                }
                for (qsizetype j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE(area.intersects(onScreen(parts[j], screen)))
                        << partName(parts[j]).toStdString();
            }
        }
    }
}

// The footer names the service's web site by its address without the scheme and without a
// closing "/".
TEST(SignInScreen, FooterShowsTheSiteWithoutAClosingSlash) {
    AppleSignIn signIn;
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:40095/", "127.0.0.1:40095"},
        {"https://velmor.example", "velmor.example"},
        {"https://velmor.example/dj/", "velmor.example/dj"},
    };
    for (const auto& [site, shown] : cases) {
        SCOPED_TRACE(site);
        SignInRequiredView screen(*signIn.appleAuth, QUrl(QString::fromUtf8(site)));
        QStringList texts;
        for (const QLabel* label : screen.findChildren<QLabel*>())
            texts.append(label->text());
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << texts.join(u" | "_s).toStdString();
    }
}
