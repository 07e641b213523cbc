#pragma once

#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace velmor {

// A vertical scroll area without frame or horizontal scrolling, showing the window behind it.
QScrollArea* verticalScrollArea(QWidget* parent);

// The inset list of the chart screens: rows on a rounded panel set in from the scroll
// area's edges by `inset`; rows are added to `rows`.
struct InsetList {
    QScrollArea* area;
    QVBoxLayout* rows;
};
InsetList insetList(QWidget* parent, const QMargins& inset);

} // namespace velmor
