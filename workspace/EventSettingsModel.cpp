/*
 * Keeps the event's two settings, each with a local value, a busy flag and an error text, and
 * writes every change to the backend. setCleanOnly and setEventType go through change, which emits
 * the value signal and starts save. setEvent compares the old and new stored values, and follow
 * takes a new stored value only while that setting is not writing. save awaits giveWay, marks the
 * setting busy, writes, then logs and either clears busy or reverts to the stored value and
 * records the error. The Kind specializations supply each setting's member pointers, signals, log
 * name, text and backend call, so one template serves both.
 */
#include "workspace/EventSettingsModel.h"

#include "backend/FirestoreService.h"
#include "platform/async/GiveWay.h"
#include "platform/errors/ErrorText.h"
#include "platform/log/Log.h"

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmor {

// The flag setting: it binds to cleanOnly_ and Event::cleanOnly, and text gives "true" or "false"
// for the log line.
template <> struct EventSettingsModel::Kind<bool> {
    static constexpr auto setting = &EventSettingsModel::cleanOnly_;
    static constexpr auto stored = &Event::cleanOnly;
    static constexpr auto changed = &EventSettingsModel::cleanOnlyChanged;
    static constexpr auto savingChanged = &EventSettingsModel::isSavingCleanOnlyChanged;
    static QString name() { return u"cleanOnly"_s; }
    static QString text(bool value) { return value ? u"true"_s : u"false"_s; }
    static QCoro::Task<> write(FirestoreService& service, const QString& eventId, bool value) {
        return service.updateCleanOnly(eventId, value);
    }
};

// The type setting: an empty optional logs as "none" and is handed to updateEventType unchanged.
template <> struct EventSettingsModel::Kind<std::optional<QString>> {
    static constexpr auto setting = &EventSettingsModel::eventType_;
    static constexpr auto stored = &Event::eventType;
    static constexpr auto changed = &EventSettingsModel::eventTypeChanged;
    static constexpr auto savingChanged = &EventSettingsModel::isSavingEventTypeChanged;
    static QString name() { return u"eventType"_s; }
    static QString text(const std::optional<QString>& value) { return value.value_or(u"none"_s); }
    static QCoro::Task<> write(FirestoreService& service, const QString& eventId,
                               std::optional<QString> value) {
        return service.updateEventType(eventId, std::move(value));
    }
};

// Both settings start from the event's stored values. A null service is kept as given and makes
// every later write throw inside save.
EventSettingsModel::EventSettingsModel(Event event, FirestoreService* service, QObject* parent)
    : QObject(parent), event_(std::move(event)),
      service_(service), cleanOnly_{event_.cleanOnly}, eventType_{event_.eventType} {}

void EventSettingsModel::setCleanOnly(bool cleanOnly) {
    change<bool>(cleanOnly);
}

void EventSettingsModel::setEventType(std::optional<QString> eventType) {
    change<std::optional<QString>>(std::move(eventType));
}

// std::exchange keeps the previous event for comparison. Only a setting whose stored value
// actually changed is followed, so an update to the other field leaves this one alone.
void EventSettingsModel::setEvent(Event event) {
    const Event previous = std::exchange(event_, std::move(event));
    if (previous.cleanOnly != event_.cleanOnly)
        follow<bool>(event_);
    if (previous.eventType != event_.eventType)
        follow<std::optional<QString>>(event_);
}

// An equal value returns before any signal or write. Example: with cleanOnly_ at true,
// setCleanOnly(true) emits nothing and starts no save.
template <typename T> void EventSettingsModel::change(T value) {
    Setting<T>& setting = this->*Kind<T>::setting;
    if (value == setting.value)
        return;
    setting.value = value;
    Q_EMIT(this->*Kind<T>::changed)();
    // Every change is written, whatever made it.
    save<T>(QPointer<EventSettingsModel>(this), event_, service_, std::move(value));
}

// Example: stored cleanOnly false, local true, not saving: change(false) runs. The same case while
// saving is skipped.
template <typename T> void EventSettingsModel::follow(const Event& stored) {
    const Setting<T>& setting = this->*Kind<T>::setting;
    // A write in hand wins over what the backend reports meanwhile.
    if (stored.*Kind<T>::stored != setting.value && !setting.isSaving)
        change<T>(stored.*Kind<T>::stored);
}

// The signal is emitted only on a real transition, so setting the state it already has is silent.
template <typename T> void EventSettingsModel::setSaving(bool saving) {
    Setting<T>& setting = this->*Kind<T>::setting;
    if (saving == setting.isSaving)
        return;
    setting.isSaving = saving;
    Q_EMIT(this->*Kind<T>::savingChanged)(saving);
}

// save is static and takes copies of the event and the value plus a guarded pointer, because the
// model may be destroyed during the awaits.
template <typename T>
QCoro::Task<void> EventSettingsModel::save(QPointer<EventSettingsModel> self, Event event,
                                           FirestoreService* service, T value) {
    using K = Kind<T>;
    co_await giveWay();
    // Every use of self is checked first, since the model may have gone while giveWay was awaited.
    if (self) {
        self->setSaving<T>(true);
        (self.data()->*K::setting).errorMessage.reset();
    }
    std::exception_ptr error;
    try {
        // A missing service is turned into an exception, so it follows the same failure path as a
        // failed write.
        if (!service)
            throw std::runtime_error("no database service");
        co_await K::write(*service, event.id, value);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        logLine(u"✅ Updated "_s + K::name() + u" to "_s + K::text(value) + u" for event "_s + event.id);
        if (self)
            self->setSaving<T>(false);
        co_return;
    }
    // A model that went meanwhile has nothing to put back; the log line stays.
    if (self) {
        // Reverts to event_ as it is now, the latest stored value from setEvent, not the copy
        // taken when this save began.
        self->change<T>(self->event_.*K::stored);
        (self.data()->*K::setting).errorMessage = u"Failed to update: "_s + localizedDescription(error);
    }
    // The log line uses errorDescription, while the error text kept for the control uses
    // localizedDescription.
    logLine(u"❌ Failed to update "_s + K::name() + u": "_s + errorDescription(error));
    // Busy is cleared only after the revert and the error text are in place, so a control
    // refreshing on this signal sees both.
    if (self)
        self->setSaving<T>(false);
}

} // namespace velmor
