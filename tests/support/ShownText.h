#pragma once

#include <QString>
#include <iosfwd>

class QLabel;
class QWidget;

namespace velmor::test {

// What the DJ reads of a label on screen: checks of texts that must never be cut unseen.

// What the label draws: an eliding label its shortened form, any other label its whole text.
QString shownText(const QLabel* label);
// What the DJ reads in a tool tip of `tip`: Qt shows it as rich text when it might be markup.
QString toolTipReads(const QString& tip);
// What the DJ reads in the tooltip shown when the pointer rests on the label's middle; empty
// when none. `receiver` is the widget that takes the pointer there: the label, or the row or
// list it lets the pointer through to.
QString tooltipShown(QLabel* label, QWidget* receiver);
// The tooltip shown over the label reads `whole` as written, on its own lines as a plain
// tooltip shows them: as wide as its longest line, neither wrapped nor widened by markup.
void expectToolTipAsWritten(QLabel* label, const QString& whole, QWidget* receiver = nullptr);
// The label of an outside text holds `whole` and shows it, or it shortened with "…" (a start
// of it, or a start and an end, cut between glyphs), within its width; shortened, its tooltip
// holds the whole text.
void expectWholeOrElided(QLabel* label, const QString& whole, QWidget* receiver = nullptr);
// A label of the program's own text, or a code: visible and whole within its width.
void expectWhole(const QLabel* label);

// The end at which the label draws a whole "…", read from its pixels: the dots of "…" as its font
// draws them, the outermost ink at that end, none of them cut by the label's edge.
enum class DrawnEllipsis { none, left, right };
DrawnEllipsis drawnEllipsis(QLabel* label);
// Its name, in a failed check's message.
void PrintTo(DrawnEllipsis ellipsis, std::ostream* out);

} // namespace velmor::test
