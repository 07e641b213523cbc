#pragma once

#include <QWidget>

class QStackedWidget;
class QPushButton;

namespace velmor {

class MacAppState;
class AdaptiveGrid;
namespace style {
class ContentUnavailableView;
}

// The detail pane of "All Events": the header with "New Event" over a grid of the DJ's
// events, or the "No Events Yet" placeholder; follows the live events list.
class AllEventsView : public QWidget {
    Q_OBJECT
public:
    explicit AllEventsView(MacAppState& appState, QWidget* parent = nullptr);

    QPushButton* newEventButton() const { return newEvent_; }
    AdaptiveGrid* grid() const { return grid_; }
    bool showsPlaceholder() const;

private:
    void rebuild();

    MacAppState& appState_;
    QPushButton* newEvent_;
    QStackedWidget* stack_;
    style::ContentUnavailableView* placeholder_;
    AdaptiveGrid* grid_;
};

} // namespace velmor
