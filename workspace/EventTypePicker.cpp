/*
 * Shows the settings model's event type in a combo box with "None" first and one option per type,
 * and passes the DJ's choice to the model. refresh runs on the model's value and busy signals and
 * sets the combo's index under the showing_ guard. Without that guard, the combo's own index
 * change would be sent back to the model as a new choice.
 */
#include "workspace/EventTypePicker.h"

#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/Text.h"
#include "workspace/EventSettingsModel.h"

#include <QComboBox>
#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

// The text serves as both label and item data, so findData on a stored type text finds its option.
void addEventTypeOption(QComboBox* picker, EventType type) {
    picker->addItem(rawValue(type), rawValue(type));
}

EventTypePicker::EventTypePicker(EventSettingsModel& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(u"eventTypePicker"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(
        style::plainLabel(u"Event Type:"_s, style::TextStyle::Body, style::color::secondary(), this));

    picker_ = new QComboBox(this);
    picker_->setFixedWidth(180);
    picker_->setAccessibleName(u"Event Type"_s);
    // A null QVariant marks "None"; the handler turns it into an empty optional.
    picker_->addItem(u"None"_s, QVariant());
    for (EventType type : allEventTypes)
        addEventTypeOption(picker_, type);
    row->addWidget(picker_);
    connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // showing_ drops the index change caused by refresh itself. A negative index means no
        // current item and carries no choice.
        if (showing_ || index < 0)
            return;
        const QVariant value = picker_->itemData(index);
        settings_.setEventType(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
    });

    spinner_ = style::smallSpinner(this);
    row->addWidget(spinner_);

    connect(&settings_, &EventSettingsModel::eventTypeChanged, this, &EventTypePicker::refresh);
    connect(&settings_, &EventSettingsModel::isSavingEventTypeChanged, this, &EventTypePicker::refresh);
    refresh();
}

bool EventTypePicker::isSpinnerShown() const {
    return !spinner_->isHidden();
}

void EventTypePicker::refresh() {
    showing_ = true;
    int index = 0;
    // With no type stored, index stays 0, the "None" option.
    if (const std::optional<QString>& type = settings_.eventType()) {
        index = picker_->findData(*type);
        if (index < 0) {
            // A stored text that names no type is shown as it is, so the picker never lies.
            picker_->addItem(*type, *type);
            // The added option stays in the list, so a later refresh with the same text finds it
            // instead of adding it again.
            index = picker_->count() - 1;
        }
    }
    picker_->setCurrentIndex(index);
    // The picker is disabled while the model writes, so no second choice can be made over a
    // pending one.
    picker_->setEnabled(!settings_.isSavingEventType());
    spinner_->setVisible(settings_.isSavingEventType());
    showing_ = false;
}

} // namespace velmor
