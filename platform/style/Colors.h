#pragma once

#include <QColor>

namespace velmor::style::color {

// Label colours of the dark appearance.
QColor primary();   // text
QColor secondary(); // subdued text
QColor tertiary();  // hints, chevrons

// System colours of the dark appearance.
QColor blue();
QColor green();
QColor pink();
QColor orange();
QColor red();
QColor grey();
QColor yellow();
QColor purple();

// The main window's accent: sRGB (0.5, 0.3, 1.0).
QColor tint();

QColor windowBackground();
QColor controlBackground();

// Surfaces, overlays and marks of the screens, by what they are for.
QColor softShadow();        // the drop shadow of floating panels
QColor cardHighlight();     // over a card's fill while the pointer is on it
QColor rowHover();          // behind a file row under the pointer
QColor listHover();         // behind a sidebar row under the pointer
QColor sidebarSelection();  // behind the selected sidebar row
QColor progressTrack();     // the empty part of a progress bar
QColor switchTrackOff();    // a switch's track while off
QColor switchKnob();        // a switch's knob
QColor materialFill();      // a thin translucent strip over a list
QColor materialStroke();    // its outline
QColor alternateRow();      // behind every second row of a chart list
QColor stripEdge();         // the bottom edge of the update strip
QColor formStroke();        // the outline of a grouped form's panel
QColor sheetBackground();   // an import sheet's own surface, over the window it opens on
QColor sheetEdge();         // its outline
QColor accountButtonFill(); // the account menu button of the header
QColor accountButtonStroke();
QColor signedInMark();           // the dot of the account menu button
QColor offlineBadgeFill();       // behind the header\'s offline badge
QColor link();                   // text links
QColor newEventText();           // the sidebar's "New Event" button
QColor signInBackgroundTop();    // the sign-in screen's gradient, top left ...
QColor signInBackgroundBottom(); // ... to bottom right

// `c` with its alpha replaced.
QColor withOpacity(QColor c, qreal opacity);

} // namespace velmor::style::color
