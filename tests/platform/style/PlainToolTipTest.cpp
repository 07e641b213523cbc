// Tool tips of outside texts offscreen: wrapped at a width that reads well, a word too long
// for a line broken, markup shown as written.
#include "platform/style/PlainToolTip.h"

#include "platform/style/Text.h"
#include "tests/support/ShownText.h"

#include <QApplication>
#include <QScreen>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

// A 200-letter word, a long guest's note with markup and a long right-to-left title each wrap
// to lines no wider than about 80 average characters, all of the text kept in order, as
// written; a short one stays one line.
TEST(PlainToolTip, WrapsLongTextsAtAReadableWidth) {
    const struct {
        QString text;
        bool wraps;
    } cases[] = {
        {u"Supercalifragilistic"_s.repeated(10), true},
        {u"<b>Please</b> play the extended mix of this one after the speeches, "
         u"and then something slow for the first dance <3 — thank you so much!"_s,
         true},
        {u"أغنية طويلة جدا عن الحب والسهر على شاطئ البحر في ليلة صيفية دافئة مع الأصدقاء والعائلة "
         u"حتى الصباح، ثم أغنية أخرى عن الطريق الطويل إلى البيت بعد الحفلة"_s,
         true},
        {u"Delete request"_s, false},
        {u"<i>short</i>"_s, false},
    };
    QWidget window;
    window.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QLabel* label = style::plainLabel(u"tip"_s, style::TextStyle::Body, Qt::white, &window);
        label->setToolTip(style::plainToolTip(c.text));
        label->show();
        const QString read = tooltipShown(label, label);
        EXPECT_EQ(withoutWraps(read, c.text).toStdString(), c.text.toStdString());
        EXPECT_EQ(read.contains(u'\n'), c.wraps);
        QWidget* tip = visibleToolTip();
        ASSERT_NE(tip, nullptr);
        const QFontMetrics metrics(QToolTip::font());
        EXPECT_LE(tip->width(), metrics.averageCharWidth() * 80 + 40);
        EXPECT_LE(tip->width(), tip->screen()->availableGeometry().width());
        EXPECT_GE(tip->height(), metrics.lineSpacing() * int(read.count(u'\n') + 1));
        // Markup is read as written, never drawn as bold or italic.
        EXPECT_FALSE(tip->font().bold());
        QToolTip::hideText();
        delete label;
    }
}
