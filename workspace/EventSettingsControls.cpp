/*
 * Two event settings controls, a clean-only switch and an event-type picker, that work the same
 * way. Each keeps a local value and shows it, and each change starts a coroutine. The coroutine
 * awaits giveWay, marks the control saving (disabled, spinner shown), awaits the service write and
 * logs the result. On failure it puts back the value stored in the control's event and records an
 * error message. setEvent takes a newer stored event and adopts its value only when the stored
 * value changed, differs from the local one and no save is running.
 */
#include "workspace/EventSettingsControls.h"

#include "backend/FirestoreService.h"
#include "platform/async/GiveWay.h"
#include "platform/errors/DomainError.h"
#include "platform/log/Log.h"
#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/Switch.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <exception>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The small spinner at 70 % scale.
constexpr int spinnerSide = 11;

// Created hidden; refreshLook and showValue show it only while a save runs.
style::Spinner* makeSpinner(QWidget* parent) {
    auto* spinner = new style::Spinner(spinnerSide, parent);
    style::setTextColor(spinner, style::color::secondary());
    spinner->hide();
    return spinner;
}

// The text a failed write leaves: the localized description of what was thrown.
struct Failure {
    // Shown to the DJ through errorMessage_.
    QString localized;
    // Written to the log.
    QString described;
};

// Rethrows the captured exception to sort it: a DomainError gives its localized description and
// its what() apart, another std::exception gives what() for both, anything else a fixed text.
Failure failureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& e) {
        return {e.localizedDescription(), QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), QString::fromUtf8(e.what())};
    } catch (...) {
        return {u"Unknown error"_s, u"Unknown error"_s};
    }
}

QString boolText(bool value) {
    return value ? u"true"_s : u"false"_s;
}

} // namespace

// Display text and item data are both the raw value, so showValue's findData finds a stored type
// by that text.
void addEventTypeOption(QComboBox* picker, EventType type) {
    picker->addItem(rawValue(type), rawValue(type));
}

// ---- CleanFilterToggle ----

CleanFilterToggle::CleanFilterToggle(Event event, SettingsService service, QWidget* parent)
    : QWidget(parent), event_(std::move(event)), service_(std::move(service)), cleanOnly_(event_.cleanOnly) {
    setObjectName(u"cleanFilterToggle"_s);
    setToolTip(u"Prioritize clean versions when matching songs from your library"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    shield_ = new style::SymbolLabel(u"checkmark.shield.fill"_s, style::color::secondary(), 14, this);
    label->addWidget(shield_);
    label->addWidget(
        style::plainLabel(u"Clean Versions Only"_s, style::TextStyle::Body, style::color::primary(), this));
    row->addLayout(label);

    switch_ = new style::Switch(this);
    // Set before the toggled connection below, so the starting value starts no save.
    switch_->setChecked(cleanOnly_);
    switch_->setAccessibleName(u"Clean Versions Only"_s);
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { setCleanOnly(on); });
    row->addWidget(switch_);

    spinner_ = makeSpinner(this);
    row->addWidget(spinner_);
    refreshLook();
}

bool CleanFilterToggle::isSpinnerShown() const {
    return !spinner_->isHidden();
}

void CleanFilterToggle::refreshLook() {
    shield_->setSymbol(u"checkmark.shield.fill"_s,
                       cleanOnly_ ? style::color::blue() : style::color::secondary());
    // The signal blocker keeps this sync from re-entering setCleanOnly through toggled.
    if (switch_->isChecked() != cleanOnly_) {
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(cleanOnly_);
    }
    switch_->setEnabled(!isSaving_);
    spinner_->setVisible(isSaving_);
}

void CleanFilterToggle::setCleanOnly(bool cleanOnly) {
    // An unchanged value starts no save; a failed save's revert also passes through here, so it
    // writes the stored value again only when the local value differed.
    if (cleanOnly == cleanOnly_)
        return;
    cleanOnly_ = cleanOnly;
    refreshLook();
    // Every change is written, whatever made it.
    saveCleanOnly(QPointer<CleanFilterToggle>(this), event_, service_, cleanOnly);
}

void CleanFilterToggle::setEvent(Event event) {
    // Compared before the move, incoming stored value against the previous stored value.
    const bool storedChanged = event.cleanOnly != event_.cleanOnly;
    event_ = std::move(event);
    // Example: local true, no save running, a snapshot flips the stored value from true to false;
    // the control follows to false, which writes false once more.
    if (storedChanged && event_.cleanOnly != cleanOnly_ && !isSaving_)
        setCleanOnly(event_.cleanOnly);
}

void CleanFilterToggle::setIsSaving(bool saving) {
    // Skipping unchanged values keeps isSavingChanged from firing twice for one state.
    if (saving == isSaving_)
        return;
    isSaving_ = saving;
    refreshLook();
    Q_EMIT isSavingChanged(saving);
}

QCoro::Task<void> CleanFilterToggle::saveCleanOnly(QPointer<CleanFilterToggle> self, Event event,
                                                   SettingsService service, bool value) {
    co_await giveWay();
    // The control may be gone by now; the write still proceeds with the coroutine's own copies of
    // the event and service.
    if (self) {
        self->setIsSaving(true);
        self->errorMessage_.reset();
    }
    std::exception_ptr error;
    try {
        // Uses the event id and value captured when the change was made, not the control's current
        // ones.
        co_await service().updateCleanOnly(event.id, value);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        logLine(u"✅ Updated cleanOnly to "_s + boolText(value) + u" for event "_s + event.id);
        if (self)
            self->setIsSaving(false);
        co_return;
    }
    const Failure failure = failureOf(error);
    // A control that was rebuilt meanwhile has nothing to put back; the log line stays.
    if (self) {
        // Back to the last stored value; through setCleanOnly this starts a further save of that
        // value when the local one differed.
        self->setCleanOnly(self->event_.cleanOnly);
        self->errorMessage_ = u"Failed to update: "_s + failure.localized;
    }
    logLine(u"❌ Failed to update cleanOnly: "_s + failure.described);
    // isSaving_ stays true until here, so setEvent ignores stored updates for the whole write,
    // including the failure handling.
    if (self)
        self->setIsSaving(false);
}

// ---- EventTypePicker ----

EventTypePicker::EventTypePicker(Event event, SettingsService service, QWidget* parent)
    : QWidget(parent), event_(std::move(event)), service_(std::move(service)),
      selectedEventType_(event_.eventType) {
    setObjectName(u"eventTypePicker"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(
        style::plainLabel(u"Event Type:"_s, style::TextStyle::Body, style::color::secondary(), this));

    picker_ = new QComboBox(this);
    picker_->setFixedWidth(180);
    picker_->setAccessibleName(u"Event Type"_s);
    // The null data of this item is what the index handler maps to no event type.
    picker_->addItem(u"None"_s, QVariant());
    for (EventType type : allEventTypes)
        addEventTypeOption(picker_, type);
    row->addWidget(picker_);
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // showing_ filters out the index changes showValue makes itself; -1 comes from an empty or
        // cleared picker.
        if (showing_ || index < 0)
            return;
        const QVariant value = picker_->itemData(index);
        setSelectedEventType(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    });

    spinner_ = makeSpinner(this);
    row->addWidget(spinner_);
    showValue();
}

bool EventTypePicker::isSpinnerShown() const {
    return !spinner_->isHidden();
}

void EventTypePicker::showValue() {
    showing_ = true;
    int index = 0;
    if (selectedEventType_) {
        index = picker_->findData(*selectedEventType_);
        // Example: a stored "gala" that matches no item is appended with that text as both label
        // and data, and selected.
        if (index < 0) {
            // A stored text that names no type is shown as it is, so the picker never lies.
            picker_->addItem(*selectedEventType_, *selectedEventType_);
            index = picker_->count() - 1;
        }
    }
    picker_->setCurrentIndex(index);
    picker_->setEnabled(!isSaving_);
    spinner_->setVisible(isSaving_);
    showing_ = false;
}

void EventTypePicker::setSelectedEventType(std::optional<QString> type) {
    // Two empty values compare equal, so clearing an already empty type starts no save.
    if (type == selectedEventType_)
        return;
    selectedEventType_ = std::move(type);
    showValue();
    saveEventType(QPointer<EventTypePicker>(this), event_, service_, selectedEventType_);
}

void EventTypePicker::setEvent(Event event) {
    // Compared before the move, incoming stored type against the previous one.
    const bool storedChanged = event.eventType != event_.eventType;
    event_ = std::move(event);
    if (storedChanged && event_.eventType != selectedEventType_ && !isSaving_)
        setSelectedEventType(event_.eventType);
}

void EventTypePicker::setIsSaving(bool saving) {
    if (saving == isSaving_)
        return;
    isSaving_ = saving;
    showValue();
    Q_EMIT isSavingChanged(saving);
}

QCoro::Task<void> EventTypePicker::saveEventType(QPointer<EventTypePicker> self, Event event,
                                                 SettingsService service, std::optional<QString> value) {
    co_await giveWay();
    if (self) {
        self->setIsSaving(true);
        self->errorMessage_.reset();
    }
    std::exception_ptr error;
    try {
        co_await service().updateEventType(event.id, value);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        // The "none" stands only for the log line; the write above sends the empty value itself.
        logLine(u"✅ Updated eventType to "_s + value.value_or(u"none"_s) + u" for event "_s + event.id);
        if (self)
            self->setIsSaving(false);
        co_return;
    }
    const Failure failure = failureOf(error);
    if (self) {
        // Reverts through setSelectedEventType, which, like the toggle's revert, writes the stored
        // type again when the local one differed.
        self->setSelectedEventType(self->event_.eventType);
        self->errorMessage_ = u"Failed to update: "_s + failure.localized;
    }
    logLine(u"❌ Failed to update eventType: "_s + failure.described);
    if (self)
        self->setIsSaving(false);
}

} // namespace velmor
