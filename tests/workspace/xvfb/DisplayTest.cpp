#include "platform/style/Look.h"
#include "tests/workspace/fixtures/ScreenFixture.h"
#include "workspace/EventHeaderView.h"
#include "workspace/QRCodeView.h"
#include "workspace/QRCodeWindow.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

QList<QWidget*> qrWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QRCodeView*>(widget) && widget->isVisible())
            windows.append(widget);
    }
    return windows;
}

QByteArray coverArt(QColor from, QColor to) {
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 300);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 10));
    painter.drawEllipse(QPoint(150, 150), 90, 90);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picture is always taken; it is kept only when VELMOR_SCREENSHOTS_DIR names a folder
// (docs/screenshots for the README), so a test run leaves the tree as it was.
void save(QWidget* widget, const QString& name) {
    const QPixmap picture = widget->grab();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    const QString dir = qEnvironmentVariable("VELMOR_SCREENSHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    ASSERT_TRUE(picture.save(dir + u'/' + name, "PNG")) << name.toStdString();
}

} // namespace

// The copy button leaves the join code on the clipboard once, as plain text only.
TEST(WorkspaceDisplay, CopyPutsTheCodeOnTheClipboardAsPlainText) {
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
    ScreenFixture f;
    auto view = f.makeView();
    view->show();
    QGuiApplication::clipboard()->setText(u"something else"_s);
    QTest::mouseClick(view->header()->copyButton(), Qt::LeftButton);
    QTest::mouseClick(view->header()->copyButton(), Qt::LeftButton);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"K7P2XQ"_s);
    EXPECT_FALSE(data->hasHtml());
    QStringList formats = data->formats();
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
    for (QWidget* window : windows)
        window->close();
    spinFor(std::chrono::milliseconds(50));
}

// Screenshots of a populated workspace for the documentation: rows expanded and collapsed,
// the matching banner over the list, and the QR code window.
TEST(WorkspaceDisplay, Screenshots) {
    style::applyDarkAppearance(*qApp);
    ScreenFixture f(
        Event{u"K7P2XQ"_s, u"Smith Wedding"_s, QDateTime::currentDateTimeUtc(), true, u"Wedding"_s},
        [](QList<MusicLibraryFile>& files) {
            files[0].artworkData = coverArt(QColor(220, 60, 120), QColor(60, 40, 200));
            files[2].artworkData = coverArt(QColor(20, 160, 200), QColor(20, 40, 90));
        });

    auto view = f.makeView();
    view->setWindowTitle(u"Velmor DJ Host"_s);
    view->resize(1280, 1000);
    view->show();
    RequestList list = {request(u"a"_s, u"Alpha Storm"_s, u"Band"_s, 14, u"K7P2XQ"_s),
                        request(u"n"_s, u"Night Drive"_s, u"Crew"_s, 9, u"K7P2XQ"_s, 1),
                        request(u"u"_s, u"Song Nobody Has"_s, u"Mystery Artist"_s, 3, u"K7P2XQ"_s, 2),
                        request(u"x"_s, u"Another Rare One"_s, u"Someone"_s, -2, u"K7P2XQ"_s, 3)};
    ASSERT_TRUE(f.send(list, 4));
    f.viewModel->toggleSkip(u"x"_s); // included again: nothing found, not skipped
    RequestWithMatchRow* night = nullptr;
    for (RequestWithMatchRow* row : view->requestList()->rows()) {
        if (row->match().id == u"n"_s)
            night = row;
    }
    ASSERT_NE(night, nullptr);
    night->setExpanded(false);
    spinFor(std::chrono::milliseconds(100));
    save(view.get(), u"workspace-rows.png"_s);

    // New requests arrive: the banner shows over the list while they are matched.
    RequestList more = list;
    for (int i = 0; i < 12; ++i)
        more.push_back(
            request(u"m%1"_s.arg(i), u"New Song %1"_s.arg(i), u"Guest Pick"_s, 1, u"K7P2XQ"_s, 10 + i));
    bool saved = false;
    QObject::connect(f.viewModel.get(), &EventDetailViewModel::matchingProgressChanged, view.get(), [&] {
        if (!saved && f.viewModel->matchingProgress().current == 6 && view->isShowingBanner()) {
            saved = true;
            save(view.get(), u"workspace-matching-banner.png"_s);
        }
    });
    ASSERT_TRUE(f.send(more, 16));
    EXPECT_TRUE(saved);

    QTest::mouseClick(view->header()->qrCodeButton(), Qt::LeftButton);
    QList<QWidget*> windows = qrWindows();
    ASSERT_EQ(windows.size(), 1);
    spinFor(std::chrono::milliseconds(100));
    save(windows.first(), u"workspace-qr-window.png"_s);
    windows.first()->close();

    auto empty = std::make_unique<ScreenFixture>(
        Event{u"Q4M8ZT"_s, u"Spring Prom"_s, QDateTime::currentDateTimeUtc(), false, std::nullopt});
    auto emptyView = empty->makeView();
    emptyView->resize(1280, 700);
    emptyView->show();
    ASSERT_TRUE(empty->send({}, 0));
    spinFor(std::chrono::milliseconds(100));
    save(emptyView.get(), u"workspace-empty.png"_s);
}
