// The eliding label offscreen at the suite's device pixel ratio: a text far longer than it shows.
#include "platform/style/ElidedLabel.h"
#include "platform/style/Text.h"
#include "platform/style/TextStart.h"
#include "tests/support/ElidedLabelFixture.h"
#include "tests/support/MegabyteTexts.h"
#include "tests/support/ShownText.h"

#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// A label in a request row's title font, black on white, `width` wide, on screen.
struct LabelFixture : ElidedLabelFixture {
    LabelFixture(const QString& text, int width)
        : ElidedLabelFixture(text, width, style::TextStyle::Title2) {}
};

// The fastest of a few rounds of: the label made and shown, three layout passes and two paints.
qint64 cost(const QString& text, int width) {
    qint64 fastest = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer taken;
        taken.start();
        LabelFixture f(text, width);
        for (int pass = 0; pass < 3; ++pass) {
            f.label->sizeHint();
            f.label->minimumSizeHint();
            f.label->shownText();
            f.label->isElided();
        }
        f.label->grab();
        f.label->grab();
        fastest = std::min(fastest, taken.nsecsElapsed());
    }
    return fastest;
}

} // namespace

// A label of a megabyte text in any writing draws exactly what a label of the start it shows
// draws, and, laid out, drawn and asked for its size as a layout asks, again and again, costs
// about what that label costs: it never lays out more than its width shows, and keeps what it
// laid out. Laid out as wide as the screen each time, a text of colour emoji cost ten times as
// much.
TEST(LongElidedLabel, CostsWhatItsShownStartCosts) {
    for (const QString& text : megabyteTexts()) {
        for (const int width : {200, 700}) {
            SCOPED_TRACE(text.left(16).toStdString() + " at " + std::to_string(width));
            LabelFixture whole(text, width);
            expectStartShortened(whole.label, text);
            // As long a start as the label shows, and a little more, so it is shortened too.
            const QString start = style::textStart(text, whole.label->shownText().size() + 16);
            LabelFixture ofStart(start, width);
            EXPECT_EQ(whole.label->shownText().toStdString(), ofStart.label->shownText().toStdString());
            EXPECT_EQ(whole.label->size(), ofStart.label->size());
            EXPECT_EQ(whole.label->grab().toImage(), ofStart.label->grab().toImage());

            const qint64 startCost = cost(start, width);
            const qint64 wholeCost = cost(text, width);
            EXPECT_LT(wholeCost, 2 * startCost + 5'000'000)
                << "the whole text " << wholeCost / 1000 << " µs, its shown start " << startCost / 1000
                << " µs";
        }
    }
}
