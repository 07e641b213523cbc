// Emoji in the program's text styles offscreen: a sequence joined by zero-width joiners is
// drawn whole, by the colour emoji font, beside text drawn by the text font.
#include "platform/style/ElidedLabel.h"
#include "platform/style/Text.h"
#include "tests/support/DrawnText.h"

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;
using namespace velmor::test;

namespace {

// The families whose glyphs draw the text in the font, each with the number of its glyphs,
// in the order of their names.
QStringList drawingFamilies(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families.append(run.rawFont().familyName() + u" ×"_s + QString::number(run.glyphIndexes().size()));
    families.sort();
    return families;
}

} // namespace

// In a request row's bold title and a chart row's headline, a woman technologist with a skin
// tone is one colour glyph, and the letters and digits around it stay in the text font.
TEST(EmojiFont, JoinedSequenceIsOneColourGlyphInEveryTextStyle) {
    const QString sequence = u"👩🏽‍💻"_s;
    const QString title = u"Night Drive 2 "_s + sequence;
    for (const QFont& font :
         {style::textFont(style::TextStyle::Title2, QFont::DemiBold),
          style::textFont(style::TextStyle::Headline), style::textFont(style::TextStyle::Body),
          style::monospaced(style::textFont(style::TextStyle::Caption))}) {
        SCOPED_TRACE(font.toString().toStdString());
        const QString text = QFontInfo(font).family();
        QStringList expected{text + u" ×"_s + QString::number(title.size() - sequence.size()),
                             u"Noto Color Emoji ×1"_s};
        expected.sort();
        EXPECT_EQ(drawingFamilies(title, font).join(u", "_s).toStdString(),
                  expected.join(u", "_s).toStdString());
    }
    // As a label draws it: the sequence one run of its own, a rainbow flag written with its
    // presentation selector too.
    for (const QString& emoji : {sequence, u"🏳️‍🌈"_s}) {
        SCOPED_TRACE(emoji.toStdString());
        QWidget window;
        auto* label = style::elidedLabel(u"Night Drive 2 "_s + emoji, style::TextStyle::Title2, Qt::white,
                                         &window, QFont::DemiBold);
        label->resize(label->sizeHint());
        window.show();
        QStringList runs;
        qsizetype holding = 0;
        for (const DrawnText& run : drawnTexts(label)) {
            runs.append(run.text);
            holding += run.text.contains(QChar(0x200D)) || run.text.contains(emoji.back());
        }
        EXPECT_EQ(holding, 1) << runs.join(u" | "_s).toStdString();
        EXPECT_FALSE(label->isElided());
    }
}
