#pragma once

#include <QString>
#include <iosfwd>

class QLabel;
class QWidget;

namespace velmor::test {

// What the DJ reads of a label on screen: checks of texts that must never be cut unseen.

// The text without the marks that isolate a path's names in their own direction: what the
// DJ reads of it.
QString withoutIsolates(QString text);
// What the label draws: an eliding label its shortened form, any other label its whole text.
QString shownText(const QLabel* label);
// What the DJ reads in a tool tip of `tip`: Qt shows it as rich text when it might be markup;
// each of its lines ends in "\n".
QString toolTipReads(const QString& tip);
// A tool tip's reading of `whole` without the line breaks the tool tip added to wrap it; the
// reading as it is when it differs from `whole` otherwise.
QString withoutWraps(const QString& read, const QString& whole);
// What the DJ reads in the tooltip shown when the pointer rests on the label's middle; empty
// when none. `receiver` is the widget that takes the pointer there: the label, or the row or
// list it lets the pointer through to.
QString tooltipShown(QLabel* label, QWidget* receiver);
// The tool tip on screen now; null when none is.
QWidget* visibleToolTip();
// The tooltip shown over the label reads `whole` as written, on its own lines as a plain
// tooltip shows them (a line too long for a tool tip wrapped): as wide as its longest line,
// neither widened by markup nor rewrapped by it.
void expectToolTipAsWritten(QLabel* label, const QString& whole, QWidget* receiver = nullptr);
// The label of an outside text holds `whole` and shows it, or it shortened with "…" (a start
// of it, or a start and an end, cut between glyphs), within its width; shortened, its tooltip
// holds the whole text.
void expectWholeOrElided(QLabel* label, const QString& whole, QWidget* receiver = nullptr);
// A label of the program's own text, or a code: visible and whole within its width.
void expectWhole(const QLabel* label);

// The label of a text far longer than it shows holds it whole and draws a start of it cut
// between glyphs and ending in "…" within its width; its tooltip reads the text's readable
// start, ending in "…".
void expectStartShortened(QLabel* label, const QString& whole, QWidget* receiver = nullptr);

// The end at which the label draws a whole "…", read from its pixels: the dots of "…" as its font
// draws them, the outermost ink at that end, none of them cut by the label's edge.
enum class DrawnEllipsis { none, left, right };
DrawnEllipsis drawnEllipsis(QLabel* label);
// Its name, in a failed check's message.
void PrintTo(DrawnEllipsis ellipsis, std::ostream* out);

} // namespace velmor::test
