/*
 * Builds the More Charts screen: a header with title and subtitle over a divider, then a vertical
 * scroll area holding a two-column grid of chart cards, one row per event type in the order of
 * allEventTypes. Each row pairs a card created with the scope flag true ("All Events Top 100") on
 * the left and one created with false ("My Events Top 100") on the right. Every card gets the same
 * app state and services. The cards are also collected in cards_, row by row and left card first.
 */
#include "charts/MoreChartsView.h"

#include "backend/EventType.h"
#include "charts/ChartCard.h"
#include "charts/ChartHeader.h"
#include "charts/InsetList.h"
#include "platform/style/Text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

MoreChartsView::MoreChartsView(MacAppState& appState, ChartServices services, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(chartHeaderMargin, chartHeaderMargin, chartHeaderMargin, chartHeaderMargin);
    addChartTitleBlock(header, u"More Charts"_s, style::systemFont(36, QFont::Bold),
                       u"Top 100 songs by event type"_s, this);
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(style::divider(Qt::Horizontal, this));

    QScrollArea* scroll = verticalScrollArea(this);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    int row = 0;
    // The grid row follows the position in allEventTypes. Both cards of a row share the type's raw
    // value and colour, and differ only in subtitle, symbol and the scope flag.
    for (EventType type : allEventTypes) {
        const QString eventType = rawValue(type);
        const QColor color = ChartCard::cardColor(type);
        auto* all = new ChartCard(eventType, u"All Events Top 100"_s, u"globe"_s, color, eventType, true,
                                  appState, services, content);
        auto* mine = new ChartCard(eventType, u"My Events Top 100"_s, u"person"_s, color, eventType, false,
                                   appState, services, content);
        grid->addWidget(all, row, 0);
        grid->addWidget(mine, row, 1);
        cards_ << all << mine;
        ++row;
    }
    // Equal stretch keeps the two columns the same width, and the small minimum lets both shrink
    // with the window.
    for (int c = 0; c < 2; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    // After the loop, row is the first empty row. Giving it the stretch collects extra height
    // below the last cards instead of spreading the rows apart.
    grid->setRowStretch(row, 1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

} // namespace velmor
