#pragma once

#include "backend/EventType.h"

#include <QWidget>

class QComboBox;

namespace velmor {

class EventSettingsModel;
namespace style {
class Spinner;
}

// The option of an event-type picker: the type's display text, carrying that same text as
// its value, so a picker bound to an optional text selects it exactly when the value
// equals the text.
void addEventTypeOption(QComboBox* picker, EventType type);

// The event's type picker ("None" and the four types): shows the settings model's type,
// passes the DJ's choice to it, and shows a spinner with the picker disabled while the
// model writes.
class EventTypePicker : public QWidget {
    Q_OBJECT

public:
    explicit EventTypePicker(EventSettingsModel& settings, QWidget* parent = nullptr);

    QComboBox* picker() const { return picker_; }
    bool isSpinnerShown() const;

private:
    void refresh();

    EventSettingsModel& settings_;
    QComboBox* picker_;
    style::Spinner* spinner_;
    bool showing_ = false;
};

} // namespace velmor
