#pragma once

#include "backend/Event.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

class FirestoreService;

// The event's settings as the workspace header edits them: the clean-only flag and the
// event type. Each keeps its own copy of the value, writes every change at once, is busy
// while writing, follows the stored value while idle and goes back to it when a write
// fails, keeping the failure's text. Both controls of the header render it. Main thread.
class EventSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool cleanOnly READ cleanOnly NOTIFY cleanOnlyChanged)
    Q_PROPERTY(std::optional<QString> eventType READ eventType NOTIFY eventTypeChanged)

public:
    // One setting as its control shows it.
    template <typename T> struct Setting {
        T value;
        bool isSaving = false;
        std::optional<QString> errorMessage;
    };

    // service: the database gateway the writes go through; none: every write fails.
    EventSettingsModel(Event event, FirestoreService* service, QObject* parent = nullptr);

    const Event& event() const { return event_; }

    bool cleanOnly() const { return cleanOnly_.value; }
    bool isSavingCleanOnly() const { return cleanOnly_.isSaving; }
    const std::optional<QString>& cleanOnlyError() const { return cleanOnly_.errorMessage; }

    const std::optional<QString>& eventType() const { return eventType_.value; }
    bool isSavingEventType() const { return eventType_.isSaving; }
    const std::optional<QString>& eventTypeError() const { return eventType_.errorMessage; }

    // The DJ's change: a write follows, whatever made the change.
    void setCleanOnly(bool cleanOnly);
    void setEventType(std::optional<QString> eventType);
    // The event with its stored values as the backend now has them.
    void setEvent(Event event);

Q_SIGNALS:
    void cleanOnlyChanged();
    void eventTypeChanged();
    void isSavingCleanOnlyChanged(bool saving);
    void isSavingEventTypeChanged(bool saving);

private:
    // What tells the two settings apart; the save, revert, busy and error steps are one.
    template <typename T> struct Kind;

    template <typename T> void change(T value);
    template <typename T> void follow(const Event& stored);
    template <typename T> void setSaving(bool saving);
    template <typename T>
    static QCoro::Task<void> save(QPointer<EventSettingsModel> self, Event event, FirestoreService* service,
                                  T value);

    Event event_;
    FirestoreService* service_;
    Setting<bool> cleanOnly_;
    Setting<std::optional<QString>> eventType_;
};

} // namespace velmor
