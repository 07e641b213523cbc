/*
 * Builds the new event's form as three stacked groups (a name field, an optional event type picker
 * and a clean-only switch) and binds each of them both ways to the import sheet's state. A change
 * in any widget calls the matching model setter. Each of the model's three change signals calls
 * refresh, which copies the model's values back into the widgets only where they differ. The
 * setters return early on an unchanged value, so this echo stops after one round. The constructor
 * ends with one refresh, so the widgets start from the model's values.
 */
#include "imports/NewEventFormView.h"

#include "backend/EventType.h"
#include "imports/CleanOnlyField.h"
#include "imports/NewEventImportViewModel.h"
#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Shared by the name field and the type picker so the two line up.
constexpr int fieldWidth = 180;

// Each group gets its own column with 8 between its parts, inside the form's 16 between groups.
QVBoxLayout* section(QVBoxLayout* form) {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    form->addLayout(column);
    return column;
}

// Wraps instead of widening the form past the fixed-width fields.
QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = style::plainLabel(text, style::TextStyle::Caption, style::color::secondary(), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

NewEventFormView::NewEventFormView(NewEventImportViewModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    using namespace style;
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);

    QVBoxLayout* name = section(form);
    name->addWidget(plainLabel(u"Event Name"_s, TextStyle::Headline, color::primary(), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(u"eventName"_s);
    name_->setPlaceholderText(u"Enter event name"_s);
    name_->setAccessibleName(u"Event Name"_s);
    name_->setFixedWidth(fieldWidth);
    name->addWidget(name_);
    name->addWidget(caption(u"This will be the name of the new event"_s, this));

    QVBoxLayout* type = section(form);
    type->addWidget(plainLabel(u"Event Type (Optional)"_s, TextStyle::Headline, color::primary(), this));
    type_ = new QComboBox(this);
    type_->setObjectName(u"eventType"_s);
    // The picker's own title is not shown; screen readers still say it.
    type_->setAccessibleName(u"Event Type"_s);
    type_->setFixedWidth(fieldWidth);
    // "None" carries no item data. The loop gives every other entry its type's raw value as data,
    // which the index handler below passes on.
    type_->addItem(u"None"_s);
    for (EventType kind : allEventTypes)
        type_->addItem(rawValue(kind), rawValue(kind));
    type->addWidget(type_);

    clean_ = new CleanOnlyField(this);
    form->addWidget(clean_);

    // textEdited fires only on the user's edits, so refresh's setText does not send the name back
    // to the model.
    connect(name_, &QLineEdit::textEdited, &model_, &NewEventImportViewModel::setEventName);
    // Index 0 has invalid data and becomes nullopt. A refresh that moves the index also lands
    // here, but an unchanged type is ignored by the setter.
    connect(type_, &QComboBox::currentIndexChanged, &model_, [this](int index) {
        const QVariant raw = type_->itemData(index);
        model_.setSelectedEventType(raw.isValid() ? std::optional<QString>(raw.toString()) : std::nullopt);
    });
    connect(clean_->toggle(), &QAbstractButton::toggled, &model_, &NewEventImportViewModel::setCleanOnly);
    for (auto changed :
         {&NewEventImportViewModel::eventNameChanged, &NewEventImportViewModel::selectedEventTypeChanged,
          &NewEventImportViewModel::cleanOnlyChanged}) {
        connect(&model_, changed, this, &NewEventFormView::refresh);
    }
    // The model may already hold values, such as a name filled in from an earlier playlist load.
    refresh();
}

QAbstractButton* NewEventFormView::cleanOnlySwitch() const {
    return clean_->toggle();
}

void NewEventFormView::refresh() {
    if (name_->text() != model_.eventName())
        name_->setText(model_.eventName());
    // findData gives -1 for a type the picker does not list; clamping turns that into 0, the
    // "None" entry.
    const int typeIndex =
        model_.selectedEventType() ? std::max(0, type_->findData(*model_.selectedEventType())) : 0;
    if (type_->currentIndex() != typeIndex)
        type_->setCurrentIndex(typeIndex);
    // Comparing first avoids a toggle whose setCleanOnly call would only find the same value.
    if (clean_->isChecked() != model_.cleanOnly())
        clean_->setChecked(model_.cleanOnly());
}

} // namespace velmor
