#include "tests/support/ShownText.h"

#include "platform/style/ElidedLabel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmor::test {

namespace {

bool atGlyphBoundary(const QString& text, qsizetype position) {
    QTextBoundaryFinder glyphs(QTextBoundaryFinder::Grapheme, text);
    glyphs.setPosition(int(position));
    return glyphs.isAtBoundary();
}

} // namespace

QString shownText(const QLabel* label) {
    if (const auto* elided = qobject_cast<const style::ElidedLabel*>(label))
        return elided->shownText();
    return label->text();
}

QString tooltipShown(QLabel* label, QWidget* receiver) {
    QToolTip::hideText();
    const QPoint at = label->mapToGlobal(label->rect().center());
    QHelpEvent help(QEvent::ToolTip, receiver->mapFromGlobal(at), at);
    QApplication::sendEvent(receiver, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void expectWholeOrElided(QLabel* label, const QString& whole, QWidget* receiver) {
    ASSERT_NE(label, nullptr);
    const QString shown = shownText(label);
    SCOPED_TRACE("shown \"" + shown.toStdString() + "\" at width " + std::to_string(label->width()));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), whole.toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    if (shown == whole)
        return;
    const qsizetype mark = shown.indexOf(u"…"_s);
    ASSERT_GE(mark, 0) << "shortened without \"…\"";
    const QString start = shown.left(mark);
    const QString end = shown.mid(mark + 1);
    EXPECT_TRUE(whole.startsWith(start) && whole.endsWith(end));
    EXPECT_TRUE(atGlyphBoundary(whole, start.size()) && atGlyphBoundary(whole, whole.size() - end.size()))
        << "never cut inside a glyph";
    EXPECT_EQ(tooltipShown(label, receiver ? receiver : label).toStdString(), whole.toStdString());
}

void expectWhole(const QLabel* label) {
    ASSERT_NE(label, nullptr);
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(shownText(label).toStdString(), label->text().toStdString());
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
}

} // namespace velmor::test
