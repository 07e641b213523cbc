// A path in an eliding label offscreen: laid out left to right, its folders and file name in
// their real order whatever their direction, whole, shortened in its middle and in its tool tip.
#include "platform/style/ElidedLabel.h"
#include "platform/style/PathText.h"
#include "tests/support/DrawnText.h"
#include "tests/support/ShownText.h"

#include <QApplication>
#include <QSet>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

bool inOrder(const QList<qsizetype>& parts) {
    return std::is_sorted(parts.begin(), parts.end());
}

std::string shown(const QList<qsizetype>& parts) {
    std::string text;
    for (const qsizetype part : parts)
        text += std::to_string(part) + " ";
    return text;
}

} // namespace

// Right-to-left folders and file names, between and beside left-to-right ones: every part
// drawn in the path's order at every width, whole or shortened with "…" in the middle, and the
// tool tip of a shortened one draws the whole path in that order too.
TEST(PathLabel, PartsKeepTheirOrderWholeShortenedAndInTheToolTip) {
    const QString paths[] = {
        u"/home/dj/DJ Music/فيروزة/أغاني/10 - سَلَام.flac"_s,
        u"/media/dj/שירים/עומר אדם/שיר אהבה.mp3"_s,
        u"/srv/مكتبة/Techno Sets/الليل/Track 04.wav"_s,
        u"/home/dj/מוזיקה/Remixes 2024"_s,
    };
    for (const QString& path : paths) {
        QWidget window;
        auto* label = style::elidedLabel(path, style::TextStyle::Callout, Qt::black, &window, std::nullopt,
                                         Qt::ElideMiddle);
        window.show();
        const int whole = label->sizeHint().width() + 4;
        for (const int width : {whole, whole * 3 / 4, whole / 2, whole / 3, 120}) {
            SCOPED_TRACE(path.toStdString() + " at " + std::to_string(width));
            label->setGeometry(0, 0, width, label->sizeHint().height());
            window.resize(label->size());
            QApplication::processEvents();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), width);
            EXPECT_EQ(label->isElided(), width < whole);
            const QList<qsizetype> parts = drawnPathParts(label, path);
            EXPECT_TRUE(inOrder(parts)) << "drawn parts " << shown(parts);
            if (!label->isElided()) {
                EXPECT_EQ(QSet<qsizetype>(parts.begin(), parts.end()).size(),
                          path.split(u'/', Qt::SkipEmptyParts).size())
                    << "every part drawn: " << shown(parts);
                continue;
            }
            EXPECT_TRUE(label->shownText().contains(u"…"_s));
            ASSERT_FALSE(tooltipShown(label, label).isEmpty());
            QWidget* tip = visibleToolTip();
            ASSERT_NE(tip, nullptr);
            const QList<qsizetype> tipParts = drawnPathParts(tip, path);
            EXPECT_TRUE(inOrder(tipParts)) << "tool tip parts " << shown(tipParts);
            EXPECT_EQ(QSet<qsizetype>(tipParts.begin(), tipParts.end()).size(),
                      path.split(u'/', Qt::SkipEmptyParts).size())
                << "every part in the tool tip: " << shown(tipParts);
            QToolTip::hideText();
        }
    }
}

// A path of left-to-right names only reads as written, whole and in the tool tip: no mark is
// added where nothing can turn around.
TEST(PathLabel, LeftToRightPathStaysAsWritten) {
    const QString path = u"/home/dj/DJ Music/Daft Punk/Discovery/01 - One More Time.flac"_s;
    EXPECT_EQ(style::pathText(path).toStdString(), path.toStdString());
}
