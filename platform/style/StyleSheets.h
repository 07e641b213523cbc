#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QWidget;

namespace velmor::style {

// The style sheets of the screens' own controls, with the colours of the colour table.

// A menu button whose whole face opens the menu: no separate arrow.
QString noMenuIndicatorSheet();
// The sidebar's list: transparent, rounded rows, the accent behind the selected one.
QString sidebarListSheet();
// The header's account menu button: a faint filled, outlined box, no arrow.
QString accountButtonSheet();
// The header's offline badge, drawn like the account button beside it in the warning colour;
// `objectName` names the badge's frame.
QString offlineBadgeSheet(const QString& objectName);
// One segment of the preferences' page picker: one rounded strip (rounded at its first and
// last segment), the chosen segment filled.
QString pageSegmentSheet(bool first, bool last);
// One side of a segmented picker of plain buttons (the chart export's format), the checked
// side filled.
QString formatSegmentSheet();
// A thin progress bar: a faint track and a chunk of the given colour, both rounded.
QString progressBarSheet(const QColor& chunk);

// Colours a plain button's text, keeping the rest of its sheet; `extra` adds declarations
// of the same rule ("text-align: left; ...").
void setButtonTextColor(QAbstractButton* button, const QColor& color, const QString& extra = {});

// The soft shadow all round a floating panel, of the given radius in points.
void addSoftShadow(QWidget* widget, qreal radius);

} // namespace velmor::style
