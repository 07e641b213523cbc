#pragma once

#include <QWidget>

class QStackedWidget;
class QPushButton;

namespace velmor {

class MacAppState;
class AdaptiveGrid;
namespace style {
class Banner;
class ContentUnavailableView;
} // namespace style

// The detail pane of "All Events": the header with "New Event" over a grid of the DJ's
// events, or the "No Events Yet" placeholder; follows the live events list. While the
// database refuses the events' listen, a line says so over the events last received.
class AllEventsView : public QWidget {
    Q_OBJECT
public:
    explicit AllEventsView(MacAppState& appState, QWidget* parent = nullptr);

    QPushButton* newEventButton() const { return newEvent_; }
    AdaptiveGrid* grid() const { return grid_; }
    bool showsPlaceholder() const;
    bool showsNotLoadedLine() const;
    style::Banner* notLoadedLine() const { return failedLine_; }

private:
    void rebuild();

    MacAppState& appState_;
    QPushButton* newEvent_;
    QStackedWidget* stack_;
    style::Banner* failedLine_;
    style::ContentUnavailableView* placeholder_;
    QWidget* notLoaded_;
    AdaptiveGrid* grid_;
};

} // namespace velmor
