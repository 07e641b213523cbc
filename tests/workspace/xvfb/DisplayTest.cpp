/*
 * Clicks the event header's buttons on a real X display, using a view that ScreenFixture builds
 * for the event code K7P2XQ. One test copies the code and inspects the system clipboard's text and
 * formats. The other opens QR code windows and finds them among the application's visible
 * top-level widgets.
 */
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"
#include "workspace/QRCodeView.h"
#include "workspace/QRCodeWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// Hidden windows are skipped, so a window closed but still alive is not counted.
QList<QWidget*> qrWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QRCodeView*>(widget) && widget->isVisible())
            windows.append(widget);
    }
    return windows;
}

} // namespace

// The copy button leaves the join code on the clipboard once, as plain text only.
TEST(WorkspaceDisplay, CopyPutsTheCodeOnTheClipboardAsPlainText) {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    // Another text is put on the clipboard first, so the check sees the copy replace it.
    QGuiApplication::clipboard()->setText(u"something else"_s);
    QTest::mouseClick(view->header()->copyButton(), Qt::LeftButton);
    // A second copy must still leave one plain-text entry, not add another format.
    QTest::mouseClick(view->header()->copyButton(), Qt::LeftButton);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"K7P2XQ"_s);
    EXPECT_FALSE(data->hasHtml());
    QStringList formats = data->formats();
    // The UTF-8 variant is allowed: [text/plain, text/plain;charset=utf-8] minus it leaves exactly
    // [text/plain], and any further format fails the check.
    formats.removeAll(u"text/plain;charset=utf-8"_s);
    EXPECT_EQ(formats, QStringList{u"text/plain"_s}) << data->formats().join(u", "_s).toStdString();
}

// Each press of "Display QR Code" opens one more window "Event QR Code".
TEST(WorkspaceDisplay, TwoClicksOpenTwoQRCodeWindows) {
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    QPushButton* button = view->header()->qrCodeButton();
    EXPECT_EQ(button->text(), u"Display QR Code"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QList<QWidget*> windows = qrWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(windows[0], windows[1]);
    for (QWidget* window : windows) {
        EXPECT_EQ(window->windowTitle(), u"Event QR Code"_s);
        EXPECT_EQ(qobject_cast<QRCodeView*>(window)->code(), u"K7P2XQ"_s);
    }
    // The windows are closed and the event loop given a moment, so nothing is left open as the
    // fixture is destroyed.
    for (QWidget* window : windows)
        window->close();
    pause(std::chrono::milliseconds(50));
}
