// The eliding label offscreen: a shortened text drawn in its own direction with a whole "…"
// within the label, and the whole text in its tool tip as written, markup included.
#include "platform/style/ElidedLabel.h"

#include "platform/style/Text.h"
#include "tests/support/ElidedLabelFixture.h"
#include "tests/support/ShownText.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// A label in the sidebar's event-name font, black on white, `width` wide, on screen.
using LabelFixture = ElidedLabelFixture;

const QString arabic = u"حفل زفاف سارة ويوسف في قاعة الأندلس الكبرى"_s;
const QString hebrew = u"החתונה של שרה ויוסף באולם הגדול בתל אביב"_s;
const QString latin = u"Sofia & Jonas — Rehearsal Dinner and Reception"_s;
const QString cyrillic = u"Свадьба Анны и Михаила в Большом Зале"_s;

} // namespace

// Shortened, a right-to-left name keeps its start on the right and draws its "…" whole at the
// left end, a left-to-right one at the right end, as Qt's plain label draws it; the drawn text
// fits the label at the widths the sidebar and the rows give it.
TEST(ElidedLabel, ShortenedTextEndsInAWholeEllipsisAtItsOwnEnd) {
    const struct {
        QString name;
        DrawnEllipsis ellipsis;
    } names[] = {{arabic, DrawnEllipsis::left},
                 {hebrew, DrawnEllipsis::left},
                 {latin, DrawnEllipsis::right},
                 {cyrillic, DrawnEllipsis::right}};
    for (const auto& name : names) {
        for (const int width : {96, 150, 174, 203, 230}) {
            SCOPED_TRACE(name.name.toStdString() + " at " + std::to_string(width));
            LabelFixture f(name.name, width);
            ASSERT_TRUE(f.label->isElided());
            expectWholeOrElided(f.label, name.name);
            EXPECT_EQ(drawnEllipsis(f.label), name.ellipsis);
            EXPECT_EQ(f.label->grab().toImage(), f.asPlainLabelDraws(f.label->shownText()));
        }
    }
}

// Whole, every name is drawn as Qt's plain label draws it, from its own start (the right end for a
// right-to-left name).
TEST(ElidedLabel, WholeTextDrawnAsAPlainLabel) {
    for (const QString& name : {arabic, hebrew, latin, cyrillic}) {
        SCOPED_TRACE(name.toStdString());
        LabelFixture f(name, 600);
        ASSERT_FALSE(f.label->isElided());
        EXPECT_EQ(drawnEllipsis(f.label), DrawnEllipsis::none);
        EXPECT_EQ(f.label->grab().toImage(), f.asPlainLabelDraws(name));
    }
}

// A shortened label's tool tip shows its whole text as written, on its own lines as a plain
// tool tip does, however much it looks like markup: never bold, never a table wider than
// the text.
TEST(ElidedLabel, ToolTipShowsMarkupAsWritten) {
    const QString texts[] = {
        u"<b>hi</b> and the rest of a long guest's title"_s,
        u"<table width=3000>"_s + u" and the rest"_s.repeated(4),
        u"&lt;b&gt; is how a bold tag is written"_s,
        u"<i>two  spaces</i>\tand a tab\n\n<u>a line after a blank one</u>"_s,
        u"<img src=\"https://art.example/a.png\"> Song\u00a0Title"_s,
        u"Tom <3 Ana & the <Band> of 'Friends'"_s,
    };
    for (const QString& text : texts) {
        LabelFixture f(text, 80);
        ASSERT_TRUE(f.label->isElided());
        expectToolTipAsWritten(f.label, text);
    }
}
