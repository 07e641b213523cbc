#pragma once

#include <QWidget>

namespace velmor {

class EventSettingsModel;
namespace style {
class Spinner;
class Switch;
class SymbolLabel;
} // namespace style

// The event's clean-only switch: shows the settings model's flag, passes the DJ's clicks to
// it, and shows a spinner with the switch disabled while the model writes.
class CleanFilterToggle : public QWidget {
    Q_OBJECT

public:
    explicit CleanFilterToggle(EventSettingsModel& settings, QWidget* parent = nullptr);

    style::Switch* toggle() const { return switch_; }
    bool isSpinnerShown() const;

private:
    void refresh();

    EventSettingsModel& settings_;
    style::Switch* switch_;
    style::SymbolLabel* shield_;
    style::Spinner* spinner_;
};

} // namespace velmor
