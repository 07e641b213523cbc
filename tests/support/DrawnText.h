#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace velmor::test {

// One run of text as a widget paints it: its characters and the box of its advance (from the
// start of its baseline, ascent above, descent below), in the painted widget's coordinates, and
// whether its characters are laid out from the right, and the height of its baseline.
struct DrawnText {
    QString text;
    QRectF area;
    bool rightToLeft = false;
    qreal baseline = 0;
};

// Every run of text the widget and its visible children paint, in painting order: what they
// draw, whichever class draws it, and where, before any clipping to their rectangles.
QList<DrawnText> drawnTexts(QWidget* widget);

// The parts of `path` (its names between slashes) in the order the widget draws them, line by
// line from left to right: for each drawn piece of a name, the index of the one part that holds it (pieces
// that more than one part holds, "…" and the slashes are left out). A path laid out in its real
// order gives indices that never go down.
QList<qsizetype> drawnPathParts(QWidget* widget, const QString& path);

} // namespace velmor::test
