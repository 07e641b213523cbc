/*
 * A header badge with an offline icon and text, visible only while the app state reports the event
 * database as offline. refresh runs at construction and on every isDatabaseOfflineChanged signal,
 * and sets visibility from that flag.
 */
#include "app/DatabaseOfflineBadge.h"

#include "appstate/MacAppState.h"
#include "platform/style/Colors.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/Symbol.h"
#include "platform/style/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace velmor {

DatabaseOfflineBadge::DatabaseOfflineBadge(MacAppState& appState, QWidget* parent)
    : QFrame(parent), appState_(appState) {
    const QColor tint = style::color::orange();
    setObjectName(u"databaseOfflineBadge"_s);
    // Drawn like the sign-in state beside it, in the warning colour.
    setStyleSheet(style::offlineBadgeSheet(objectName()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    // Rendered at the widget's current device pixel ratio, 16 logical pixels square.
    icon->setPixmap(style::symbolPixmap(u"wifi.slash"_s, tint, 16, devicePixelRatioF()));
    row->addWidget(icon);
    auto* text = new QLabel(u"Offline – reconnecting…"_s, this);
    text->setFont(style::textFont(style::TextStyle::Title2));
    row->addWidget(text);
    setToolTip(style::plainToolTip(
        u"The event database cannot be reached. The events and requests shown are "
        "the last ones received; they update again as soon as the connection is back."_s));
    // Screen readers get one short word instead of the long tooltip.
    setAccessibleName(u"Offline"_s);
    connect(&appState_, &MacAppState::isDatabaseOfflineChanged, this, &DatabaseOfflineBadge::refresh);
    refresh();
}

void DatabaseOfflineBadge::refresh() {
    setVisible(appState_.isDatabaseOffline());
}

} // namespace velmor
