// The program's one-button alerts: a message that fits a line stands on one line, also when it
// replaces another while the alert is open; a longer one wraps at a readable width, every line
// of it shown.
#include "app/Alert.h"
#include "platform/style/Look.h"
#include "preferences/PageAlert.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

// Runs every pairing of alert kind, opening mode and message, 2 × 2 × 2 = 8 cases, each with a box
// of its own.
TEST(Alerts, OneLineMessageStandsOnOneLine) {
    style::applyDarkAppearance(*qApp);
    QWidget page;
    page.resize(900, 600);
    page.show();
    const QString oneLine = u"Failed to delete account: Socket closed"_s;
    const QString longer = u"Failed to delete account: the database refused the deletion of one of your "
                           "events, so part of your account is still there. Press Delete again once you are "
                           "back online to finish it."_s;
    // Each kind says how to open an alert with a message and how to swap the message while it is
    // open, so both alert classes go through the same checks.
    const struct {
        const char* name;
        std::function<QMessageBox*(const QString&)> open;
        std::function<void(QMessageBox*, const QString&)> replace;
    } kinds[] = {
        {"the account page's alert", [&](const QString& m) { return new PageAlert(u"Error"_s, m, &page); },
         [](QMessageBox* box, const QString& m) { static_cast<PageAlert*>(box)->setMessage(m); }},
        {"the main window's alert",
         [&](const QString& m) {
             auto* alert = new Alert(u"Error"_s, &page);
             alert->setMessage(m);
             return alert;
         },
         [](QMessageBox* box, const QString& m) { static_cast<Alert*>(box)->setMessage(m); }},
    };
    for (const auto& kind : kinds) {
        for (const bool replaced : {false, true}) {
            for (const QString& message : {oneLine, longer}) {
                SCOPED_TRACE(u"%1%2: %3"_s
                                 .arg(QString::fromUtf8(kind.name), replaced ? u", replaced"_s : QString(),
                                      message.left(30))
                                 .toStdString());
                // In the replaced pass the box opens on the short "Failed" and gets the real
                // message only after it is exposed, so the relayout of an open alert is what gets
                // measured.
                std::unique_ptr<QMessageBox> box(kind.open(replaced ? u"Failed"_s : message));
                box->open();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
                if (replaced)
                    kind.replace(box.get(), message);
                // Lets pending layout events run before any size is read.
                QTest::qWait(20);
                auto* label = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text(), message);
                const QFontMetrics metrics(label->font());
                // A label at least as tall as its height-for-width at its own width shows every
                // wrapped line.
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shown";
                EXPECT_LE(box->width(), 600);
                if (message == oneLine) {
                    // The one-line message is under two line spacings tall and at least as wide as
                    // its unwrapped text.
                    EXPECT_LT(label->height(), 2 * metrics.lineSpacing());
                    EXPECT_GE(label->width(), metrics.horizontalAdvance(message));
                } else {
                    // The longer message wraps to at least two lines, while the box stays at most
                    // 600 wide.
                    EXPECT_GE(label->height(), 2 * metrics.lineSpacing());
                }
            }
        }
    }
}
