/*
 * Checks what a label really draws and what its tool tip reads, for tests. On the pixel side,
 * drawnEllipsis grabs the label, finds connected patches of ink with Ink and inkPatches, and
 * measures the dots of "…" drawn alone in the label's font. It then matches the outermost patches
 * at each end against those dots. On the text side, shownText and tooltipShown read the drawn text
 * and the tool tip that a help event raises. withoutWraps and withoutIsolates normalise those
 * readings before the expect functions compare them with the whole text through gtest.
 */
#include "tests/support/ShownText.h"

#include "platform/style/ElidedLabel.h"
#include "platform/style/TextStart.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

using namespace Qt::StringLiterals;

namespace velmor::test {

namespace {

// True when the position falls between grapheme clusters, so a cut there splits no glyph, for
// example not between a base letter and its combining mark.
bool atGlyphBoundary(const QString& text, qsizetype position) {
    QTextBoundaryFinder glyphs(QTextBoundaryFinder::Grapheme, text);
    glyphs.setPosition(int(position));
    return glyphs.isAtBoundary();
}

// Largest distance over the red, green and blue channels, ignoring alpha; (10,200,30) against
// (20,180,30) gives 20.
int difference(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The ink of a text on an image: a pixel at least half-way from the background (the corner's
// colour) to the text's colour laid over it.
class Ink {
public:
    // The background comes from pixel (0,0), so that corner must hold no ink. The text colour is
    // laid over it by its alpha: black at alpha 0.5 over white gives about 128 per channel, the
    // colour that full ink would reach.
    Ink(const QImage& image, const QColor& text) : image_(image), background_(image.pixel(0, 0)) {
        const QColor under(background_);
        const double a = text.alphaF();
        text_ = QColor::fromRgbF(float(text.redF() * a + under.redF() * (1 - a)),
                                 float(text.greenF() * a + under.greenF() * (1 - a)),
                                 float(text.blueF() * a + under.blueF() * (1 - a)))
                    .rgb();
    }
    // A pixel is ink when its distance from the background is at least half the text's distance;
    // points outside the image never are. With black on white (distance 255), a pixel counts once
    // it is 128 or darker.
    bool at(QPoint point) const {
        return image_.rect().contains(point) &&
               2 * difference(image_.pixel(point), background_) >= difference(text_, background_);
    }

private:
    const QImage& image_;
    QRgb background_;
    QRgb text_;
};

// The connected patches of ink, by their boxes.
QList<QRect> inkPatches(const QImage& image, const Ink& ink) {
    // One flag per pixel, row by row; visit marks a pixel seen whether it is ink or not, so each
    // pixel is tested once.
    QList<bool> seen(qsizetype(image.width()) * image.height(), false);
    const auto visit = [&](QPoint at) {
        const qsizetype index = qsizetype(at.y()) * image.width() + at.x();
        const bool fresh = !seen[index] && ink.at(at);
        seen[index] = true;
        return fresh;
    };
    QList<QRect> patches;
    // Each unseen ink pixel starts a fill with an explicit stack over all eight neighbours, and
    // the box grows until the patch runs out. Diagonal neighbours join, so two dots that touch
    // become one patch.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (!visit({x, y}))
                continue;
            QRect box(x, y, 1, 1);
            QList<QPoint> open{{x, y}};
            while (!open.isEmpty()) {
                const QPoint at = open.takeLast();
                box |= QRect(at, QSize(1, 1));
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dy = -1; dy <= 1; ++dy) {
                        const QPoint next(at.x() + dx, at.y() + dy);
                        if (image.rect().contains(next) && visit(next))
                            open.append(next);
                    }
                }
            }
            patches.append(box);
        }
    }
    return patches;
}

// "…" as the font draws it alone: its three dots, left to right.
QList<QRect> ellipsisDots(const QFont& font) {
    const QFontMetrics metrics(font);
    // The margin of 8 pixels (4 on each side, since the text is centred) keeps every dot clear of
    // the edge.
    QImage image(metrics.horizontalAdvance(u"…"_s) + 8, metrics.height() + 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, u"…"_s);
    painter.end();
    // Sorted by left edge, so dots[0] and dots[2] are the outer dots; a font that draws "…" as
    // anything other than three patches never matches below.
    QList<QRect> dots = inkPatches(image, Ink(image, Qt::black));
    std::sort(dots.begin(), dots.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    return dots;
}

// The image's patches, outermost first from `end`, begin with the dots of "…": two dots of the
// font's size and spacing side by side, the outermost not cut by the image's edge, and ink where
// the third belongs (it may touch the stroke of a letter that joins it).
bool beginsWithEllipsis(const QImage& image, const Ink& ink, const QList<QRect>& patches,
                        const QList<QRect>& dots, Qt::Edge end) {
    if (dots.size() != 3 || patches.size() < 3)
        return false;
    // dotSize is the largest width or height of any dot, and spacing is the centre-to-centre step:
    // centres at 3 and 11 give a spacing of 4.
    int dotSize = 0;
    for (const QRect& dot : dots)
        dotSize = std::max({dotSize, dot.width(), dot.height()});
    const double spacing = (dots[2].center().x() - dots[0].center().x()) / 2.0;
    const QRect& outer = patches[0];
    const QRect& next = patches[1];
    // Each of the two outermost patches may be at most one pixel larger than a dot in either
    // direction, which allows for antialiasing.
    for (const QRect& dot : {outer, next}) {
        if (dot.width() > dotSize + 1 || dot.height() > dotSize + 1)
            return false;
    }
    // A patch that touches the image's edge at `end` but is narrower than a dot is a dot cut by
    // the edge, so the "…" is not whole.
    const bool atEdge = end == Qt::LeftEdge ? outer.left() == 0 : outer.right() == image.width() - 1;
    if (atEdge && outer.width() < dotSize)
        return false;
    // The two dots must share a bottom line within a pixel and lie one step apart within 1.5
    // pixels.
    if (std::abs(outer.bottom() - next.bottom()) > 1 ||
        std::abs(std::abs(next.center().x() - outer.center().x()) - spacing) > 1.5)
        return false;
    // The third dot is looked for one step further inward from the second. Only ink at its centre
    // or one pixel beside it is required, not a separate patch, so a letter's stroke that joins it
    // still passes.
    const int inward = end == Qt::LeftEdge ? 1 : -1;
    const QPoint third(next.center().x() + inward * int(std::lround(spacing)), next.center().y());
    for (const QPoint near : {QPoint(0, 0), QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
        if (ink.at(third + near))
            return true;
    }
    return false;
}

} // namespace

// The left end is tried first, so a label with a whole "…" at both ends reports left. For the
// right end the patches are re-sorted by right edge, descending, so that the outermost comes
// first.
DrawnEllipsis drawnEllipsis(QLabel* label) {
    const QImage image = label->grab().toImage();
    const Ink ink(image, label->palette().color(QPalette::WindowText));
    const QList<QRect> dots = ellipsisDots(label->font());
    QList<QRect> patches = inkPatches(image, ink);
    std::sort(patches.begin(), patches.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    if (beginsWithEllipsis(image, ink, patches, dots, Qt::LeftEdge))
        return DrawnEllipsis::left;
    std::sort(patches.begin(), patches.end(),
              [](const QRect& a, const QRect& b) { return a.right() > b.right(); });
    if (beginsWithEllipsis(image, ink, patches, dots, Qt::RightEdge))
        return DrawnEllipsis::right;
    return DrawnEllipsis::none;
}

// gtest finds PrintTo by argument-dependent lookup and uses it to print the value in failure
// messages.
void PrintTo(DrawnEllipsis ellipsis, std::ostream* out) {
    *out << (ellipsis == DrawnEllipsis::left    ? "\"…\" at the left"
             : ellipsis == DrawnEllipsis::right ? "\"…\" at the right"
                                                : "no whole \"…\"");
}

QString withoutIsolates(QString text) {
    // U+2066 to U+2069 are the Unicode directional isolate marks LRI, RLI, FSI and PDI.
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

QString toolTipReads(const QString& tip) {
    // A plain tip only has its line separators turned into "\n". Text that might be markup is
    // parsed as HTML, and the paragraph and line separators of the parsed text become "\n".
    if (!Qt::mightBeRichText(tip))
        return withoutIsolates(QString(tip).replace(QChar::LineSeparator, u'\n'));
    QTextDocument document;
    document.setHtml(tip);
    return withoutIsolates(
        document.toRawText().replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n'));
}

QString shownText(const QLabel* label) {
    // qobject_cast yields null for any label that is not an ElidedLabel, which then reads as its
    // whole text.
    if (const auto* elided = qobject_cast<const style::ElidedLabel*>(label))
        return withoutIsolates(elided->shownText());
    return label->text();
}

QString tooltipShown(QLabel* label, QWidget* receiver) {
    // Hiding any earlier tip first lets isVisible below reflect only this event. The label's
    // centre is mapped to global coordinates and then into the receiver's, so a parent row or list
    // sees the point under the label.
    QToolTip::hideText();
    const QPoint at = label->mapToGlobal(label->rect().center());
    QHelpEvent help(QEvent::ToolTip, receiver->mapFromGlobal(at), at);
    QApplication::sendEvent(receiver, &help);
    return QToolTip::isVisible() ? toolTipReads(QToolTip::text()) : QString();
}

QWidget* visibleToolTip() {
    // The tool tip is found by the object name "qtooltip_label" among the top-level widgets, and
    // only while it is visible.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"qtooltip_label"_s && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Walks `read` against `whole`: matching characters advance, and a "\n" that does not match is
// dropped. Any other mismatch, or a reading that stops short of `whole`, returns `read` unchanged.
// "ab\ncd" against "abcd" gives "abcd"; "ab\nx" comes back as it was.
QString withoutWraps(const QString& read, const QString& whole) {
    QString joined;
    qsizetype at = 0;
    for (const QChar c : read) {
        if (at < whole.size() && c == whole.at(at)) {
            joined += c;
            ++at;
        } else if (c != u'\n') {
            return read;
        }
    }
    return at == whole.size() ? joined : read;
}

void expectToolTipAsWritten(QLabel* label, const QString& whole, QWidget* receiver) {
    ASSERT_NE(label, nullptr);
    SCOPED_TRACE(whole.toStdString());
    const QString read = tooltipShown(label, receiver ? receiver : label);
    EXPECT_EQ(withoutWraps(read, whole).toStdString(), whole.toStdString());
    const QWidget* tip = visibleToolTip();
    ASSERT_NE(tip, nullptr);
    const QFontMetrics metrics(tip->font());
    // The width must fit the longest line and exceed it by at most 40 pixels, which catches
    // widening by markup. The height needs one lineSpacing per line, so two "\n" need three line
    // heights.
    int longest = 0;
    for (const QString& line : read.split(u'\n'))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    EXPECT_GE(tip->width(), longest);
    EXPECT_LE(tip->width(), longest + 40);
    EXPECT_GE(tip->height(), metrics.lineSpacing() * int(read.count(u'\n') + 1));
    QToolTip::hideText();
}

void expectWholeOrElided(QLabel* label, const QString& whole, QWidget* receiver) {
    ASSERT_NE(label, nullptr);
    const QString shown = shownText(label);
    SCOPED_TRACE("shown \"" + shown.toStdString() + "\" at width " + std::to_string(label->width()));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), whole.toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    // A label shown whole needs no tool tip.
    if (shown == whole)
        return;
    // The first "…" splits the shown text into a start and an end, and either may be empty.
    // Eliding at the end, the start or the middle all pass, as long as both pieces come from
    // `whole` and both cuts fall on grapheme boundaries.
    const qsizetype mark = shown.indexOf(u"…"_s);
    ASSERT_GE(mark, 0) << "shortened without \"…\"";
    // Qt keeps a joining letter's form before the "…" with a zero-width joiner.
    QString start = shown.left(mark);
    if (start.endsWith(QChar(0x200D)))
        start.chop(1);
    QString end = shown.mid(mark + 1);
    if (end.startsWith(QChar(0x200D)))
        end.remove(0, 1);
    EXPECT_TRUE(whole.startsWith(start) && whole.endsWith(end));
    EXPECT_TRUE(atGlyphBoundary(whole, start.size()) && atGlyphBoundary(whole, whole.size() - end.size()))
        << "never cut inside a glyph";
    // The shortened label's tool tip must read the whole text, apart from its wraps.
    EXPECT_EQ(withoutWraps(tooltipShown(label, receiver ? receiver : label), whole).toStdString(),
              whole.toStdString());
}

void expectWhole(const QLabel* label) {
    ASSERT_NE(label, nullptr);
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_TRUE(label->isVisible());
    // Whole means the drawn text equals the stored text, and the stored text's width fits the
    // contents rectangle.
    EXPECT_EQ(shownText(label).toStdString(), label->text().toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
}

void expectStartShortened(QLabel* label, const QString& whole, QWidget* receiver) {
    ASSERT_NE(label, nullptr);
    const QString shown = shownText(label);
    SCOPED_TRACE("shown \"" + shown.left(80).toStdString() + "\" at width " + std::to_string(label->width()));
    EXPECT_TRUE(label->isVisible());
    // Only the lengths are compared here; the content is checked through the start below.
    EXPECT_EQ(label->text().size(), whole.size());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    ASSERT_TRUE(shown.endsWith(u"…"_s));
    QString start = shown.chopped(1);
    // Qt keeps a joining letter's form before the "…" with a zero-width joiner.
    if (start.endsWith(QChar(0x200D)))
        start.chop(1);
    EXPECT_FALSE(start.isEmpty());
    EXPECT_TRUE(whole.startsWith(start));
    // The boundary is checked on a prefix of `whole`, the start plus 32 characters, so a very long
    // text is not scanned in full; the extra characters give the cut its following context.
    EXPECT_TRUE(atGlyphBoundary(whole.left(start.size() + 32), start.size())) << "never cut inside a glyph";
    // The tool tip's lines joined again (the text has no line breaks of its own).
    QString read = tooltipShown(label, receiver ? receiver : label);
    read.remove(u'\n');
    ASSERT_TRUE(read.endsWith(u"…"_s)) << read.left(80).toStdString();
    read.chop(1);
    EXPECT_TRUE(whole.startsWith(read));
    // The tool tip's start must be at most style::readableLength long and at most 16 characters
    // shorter.
    EXPECT_LE(read.size(), style::readableLength);
    EXPECT_GE(read.size(), style::readableLength - 16);
}

} // namespace velmor::test
