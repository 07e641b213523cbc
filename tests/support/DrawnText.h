#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace velmor::test {

// One run of text as a widget paints it: its characters and the box of its advance (from the
// start of its baseline, ascent above, descent below), in the painted widget's coordinates.
struct DrawnText {
    QString text;
    QRectF area;
};

// Every run of text the widget and its visible children paint, in painting order: what they
// draw, whichever class draws it, and where, before any clipping to their rectangles.
QList<DrawnText> drawnTexts(QWidget* widget);

} // namespace velmor::test
