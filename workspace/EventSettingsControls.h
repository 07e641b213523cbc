#pragma once

#include "backend/Event.h"
#include "backend/EventType.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;

namespace velmor {

class FirestoreService;
namespace style {
class Spinner;
class Switch;
class SymbolLabel;
} // namespace style

// The option of an event-type picker: the type's display text, carrying that same text as
// its value, so a picker bound to an optional text selects it exactly when the value
// equals the text.
void addEventTypeOption(QComboBox* picker, EventType type);

// The gateway a settings control writes through, asked at every write.
using SettingsService = std::function<FirestoreService&()>;

// Switches the event's clean-only flag in the backend. Keeps its own copy of the value,
// writes every change at once, shows a spinner while writing, follows the stored value
// while idle and goes back to it when a write fails.
class CleanFilterToggle : public QWidget {
    Q_OBJECT

public:
    CleanFilterToggle(Event event, SettingsService service, QWidget* parent = nullptr);

    bool cleanOnly() const { return cleanOnly_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    style::Switch* toggle() const { return switch_; }
    bool isSpinnerShown() const;

    // Changes the value as the DJ's click does: a write follows.
    void setCleanOnly(bool cleanOnly);
    // The event with its stored value as the backend now has it.
    void setEvent(Event event);

Q_SIGNALS:
    void isSavingChanged(bool saving);

private:
    static QCoro::Task<void> saveCleanOnly(QPointer<CleanFilterToggle> self, Event event,
                                           SettingsService service, bool value);
    void setIsSaving(bool saving);
    void refreshLook();

    Event event_;
    SettingsService service_;
    bool cleanOnly_;
    bool isSaving_ = false;
    std::optional<QString> errorMessage_;
    style::Switch* switch_;
    style::SymbolLabel* shield_;
    style::Spinner* spinner_;
};

// Sets or clears the event's type in the backend, with the same behaviour.
class EventTypePicker : public QWidget {
    Q_OBJECT

public:
    EventTypePicker(Event event, SettingsService service, QWidget* parent = nullptr);

    const std::optional<QString>& selectedEventType() const { return selectedEventType_; }
    bool isSaving() const { return isSaving_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    QComboBox* picker() const { return picker_; }
    bool isSpinnerShown() const;

    // Changes the value as the DJ's choice does: a write follows.
    void setSelectedEventType(std::optional<QString> type);
    void setEvent(Event event);

Q_SIGNALS:
    void isSavingChanged(bool saving);

private:
    static QCoro::Task<void> saveEventType(QPointer<EventTypePicker> self, Event event,
                                           SettingsService service, std::optional<QString> value);
    void setIsSaving(bool saving);
    void showValue();

    Event event_;
    SettingsService service_;
    std::optional<QString> selectedEventType_;
    bool isSaving_ = false;
    std::optional<QString> errorMessage_;
    QComboBox* picker_;
    style::Spinner* spinner_;
    bool showing_ = false;
};

} // namespace velmor
