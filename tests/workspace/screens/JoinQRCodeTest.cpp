#include "workspace/JoinQRCode.h"

#include "tests/support/ZbarDecode.h"
#include "workspace/QRCodeView.h"
#include "workspace/QRCodeWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using velmor::test::decodeWithZbar;

namespace {

const QString base = u"https://join.example.com"_s;

QStringList labelTexts(const QWidget& view) {
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

QList<QWidget*> qrWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == u"Event QR Code"_s) {
            windows << widget;
        }
    }
    return windows;
}

} // namespace

// The join link is the base address, "/j/" and the code, with nothing escaped or added.
TEST(JoinQRCode, JoinLinkIsBasePlusCode) {
    EXPECT_EQ(joinLink(base, u"K7P2XQ"_s), u"https://join.example.com/j/K7P2XQ"_s);
    EXPECT_EQ(joinLink(base, u"a b?#"_s), u"https://join.example.com/j/a b?#"_s);
}

// A reader gets back exactly the join link from the generated code, non-ASCII included;
// the symbol is drawn at 10 pixels per module with its quiet zone.
TEST(JoinQRCode, ReaderGetsTheJoinLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<std::pair<QString, QString>> cases = {
        {base, u"K7P2XQ"_s},
        {u"https://jöin.exämple.com"_s, u"ÄÖ€✓🎵"_s},
    };
    for (const auto& [address, code] : cases) {
        const auto image = QRCodeView::generateQRCode(code, address);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(decodeWithZbar(*image, dir.path()), joinLink(address, code).toUtf8());
        // 33 bytes at level H need version 4: 33 modules and 8 of quiet zone.
        if (code == u"K7P2XQ"_s) {
            EXPECT_EQ(image->size(), QSize(410, 410));
        }
    }
}

// The view shows title, hint, a 300 x 300 code that still scans, and the join code; its
// rendering at 500 x 550 decodes to the join link.
TEST(JoinQRCode, ViewShowsTheScannableCode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QRCodeView view(u"K7P2XQ"_s, base);
    view.resize(500, 550);
    EXPECT_EQ(labelTexts(view),
              (QStringList{u"Event QR Code"_s, u"Guests can scan this to join"_s, u"K7P2XQ"_s}));
    const auto* image = view.findChild<QWidget*>(u"qrCodeImage"_s);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(300, 300));
    EXPECT_EQ(view.doneButton()->text(), u"Done"_s);
    EXPECT_EQ(view.doneButton()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Escape));
    EXPECT_EQ(decodeWithZbar(view.grab().toImage(), dir.path()), "https://join.example.com/j/K7P2XQ");
}

// When the code cannot be generated the image is left out and the rest stays.
TEST(JoinQRCode, ViewWithoutImageWhenGenerationFails) {
    const QString tooLong(1400, u'X');
    EXPECT_FALSE(QRCodeView::generateQRCode(tooLong, base).has_value());
    QRCodeView view(tooLong, base);
    EXPECT_EQ(view.findChild<QWidget*>(u"qrCodeImage"_s), nullptr);
    EXPECT_EQ(labelTexts(view),
              (QStringList{u"Event QR Code"_s, u"Guests can scan this to join"_s, tooLong}));
    EXPECT_NE(view.doneButton(), nullptr);
}

// Every opening makes one more window; Done closes and frees its own window only.
TEST(JoinQRCode, EachOpeningIsANewWindow) {
    QPointer<QWidget> first = openQRCodeWindow(u"K7P2XQ"_s, base);
    QPointer<QWidget> second = openQRCodeWindow(u"K7P2XQ"_s, base);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(qrWindows().size(), 2);
    EXPECT_EQ(first->size(), QSize(500, 550));

    first->findChild<QPushButton*>()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(qrWindows(), QList<QWidget*>{second.data()});
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}
