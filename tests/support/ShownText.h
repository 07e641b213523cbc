#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace velmor::test {

// What the DJ reads of a label on screen: checks of texts that must never be cut unseen.

// What the label draws: an eliding label its shortened form, any other label its whole text.
QString shownText(const QLabel* label);
// The tooltip shown when the DJ rests the pointer on the label's middle; empty when none.
// `receiver` is the widget that takes the pointer there: the label, or the row or list it
// lets the pointer through to.
QString tooltipShown(QLabel* label, QWidget* receiver);
// The label of an outside text holds `whole` and shows it, or it shortened with "…" (a start
// of it, or a start and an end, cut between glyphs), within its width; shortened, its tooltip
// holds the whole text.
void expectWholeOrElided(QLabel* label, const QString& whole, QWidget* receiver = nullptr);
// A label of the program's own text, or a code: visible and whole within its width.
void expectWhole(const QLabel* label);

} // namespace velmor::test
