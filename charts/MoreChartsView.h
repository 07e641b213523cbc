#pragma once

#include "charts/ChartServices.h"

#include <QList>
#include <QWidget>

namespace velmor {

class ChartCard;
class MacAppState;

// The "More Charts" screen: for every event type, in order, a row of two cards, its top
// 100 over all events on the left and over the DJ's own events on the right.
class MoreChartsView : public QWidget {
    Q_OBJECT
public:
    MoreChartsView(MacAppState& appState, ChartServices services, QWidget* parent = nullptr);

    // The eight cards, row by row.
    const QList<ChartCard*>& cards() const { return cards_; }

private:
    QList<ChartCard*> cards_;
};

} // namespace velmor
