#include "app/AppDelegate.h"

#include "tests/support/SessionFixtures.h"

#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

QStringList lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// With no window ever, exactly 20 looks 0.1 s apart, then the reopen question and one re-check 0.5 s later.
TEST(AppDelegate, EmptyWindowListLogsTwentyLooksThenReopen) {
    StdoutCapture capture;
    AppDelegate delegate([] { return QList<QWindow*>{}; });
    delegate.activateMainWindow();
    // 19 retries 0.1 s apart, then the 0.5 s re-check, and nothing after it.
    QTest::qWait(3500);

    QStringList expected;
    for (int n = 1; n <= 20; ++n) {
        expected << u"🔍 Looking for window (attempt %1), windows count: 0"_s.arg(n);
    }
    expected << u"⚠️ No window found after 20 attempts, calling applicationShouldHandleReopen..."_s
             << u"🔄 App reopen requested, hasVisibleWindows: false"_s << u"🪟 Creating new window"_s
             << u"⚠️ Still no window after reopen call"_s;
    EXPECT_EQ(lines(capture.text()), expected);
    EXPECT_EQ(delegate.activationAttempts(), 20);
}

// A window that exists at launch is activated on attempt 1, and no retry follows.
TEST(AppDelegate, ExistingWindowActivatedOnFirstLook) {
    QWidget window;
    window.setWindowTitle(u"Velmor DJ Host"_s);
    window.show();
    StdoutCapture capture;
    AppDelegate delegate([&] { return QList<QWindow*>{window.windowHandle()}; });
    delegate.activateMainWindow();
    QTest::qWait(300);
    EXPECT_EQ(lines(capture.text()),
              (QStringList{u"🔍 Looking for window (attempt 1), windows count: 1"_s,
                           u"🪟 Window found and activated on attempt 1: Velmor DJ Host"_s}));
    EXPECT_EQ(delegate.activationAttempts(), 1);
}

// A window that shows up between two looks is found by the next look, named by its attempt number.
TEST(AppDelegate, WindowAppearingLaterFoundByNextLook) {
    QWidget window;
    window.setWindowTitle(u"Main"_s);
    bool exists = false;
    StdoutCapture capture;
    AppDelegate delegate([&] { return exists ? QList<QWindow*>{window.windowHandle()} : QList<QWindow*>{}; });
    delegate.activateMainWindow();
    ASSERT_TRUE(waitUntil([&] { return delegate.activationAttempts() >= 3; }));
    window.show();
    exists = true;
    const qint64 before = delegate.activationAttempts();
    QTest::qWait(500);
    const qint64 n = delegate.activationAttempts();
    EXPECT_EQ(n, before + 1) << "the next look finds it, and no look follows";
    EXPECT_TRUE(capture.text().contains(u"🪟 Window found and activated on attempt %1: Main"_s.arg(n)));
}

// Reopening with visible windows brings each window forward and says so; termination only logs.
TEST(AppDelegate, ReopenWithVisibleWindowsAndTerminate) {
    StdoutCapture capture;
    AppDelegate delegate([] { return QList<QWindow*>{}; });
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    delegate.applicationWillTerminate();
    EXPECT_EQ(lines(capture.text()),
              (QStringList{u"🔄 App reopen requested, hasVisibleWindows: true"_s,
                           u"🪟 Bringing existing window to front"_s, u"👋 Velmor DJ Host terminating"_s}));
}
