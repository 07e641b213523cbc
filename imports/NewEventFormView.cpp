#include "imports/NewEventFormView.h"

#include "backend/EventType.h"
#include "imports/NewEventImportViewModel.h"
#include "platform/style/Colors.h"
#include "platform/style/Switch.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

constexpr int fieldWidth = 180;

QVBoxLayout* section(QVBoxLayout* form) {
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    form->addLayout(column);
    return column;
}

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
    type_->addItem(u"None"_s);
    for (EventType kind : allEventTypes)
        type_->addItem(rawValue(kind), rawValue(kind));
    type->addWidget(type_);

    QVBoxLayout* clean = section(form);
    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(8);
    shield_ = new SymbolLabel(u"checkmark.shield.fill"_s, color::secondary(), 16, this);
    toggleRow->addWidget(shield_);
    toggleRow->addWidget(plainLabel(u"Clean Versions Only"_s, TextStyle::Body, color::primary(), this));
    toggleRow->addStretch(1);
    cleanOnly_ = new Switch(this);
    cleanOnly_->setObjectName(u"cleanOnly"_s);
    cleanOnly_->setAccessibleName(u"Clean Versions Only"_s);
    toggleRow->addWidget(cleanOnly_);
    clean->addLayout(toggleRow);
    QLabel* hint =
        caption(u"Filter explicit content and prioritize clean versions from your library"_s, this);
    hint->setContentsMargins(4, 0, 0, 0);
    clean->addWidget(hint);

    connect(name_, &QLineEdit::textEdited, &model_, &NewEventImportViewModel::setEventName);
    connect(type_, &QComboBox::currentIndexChanged, &model_, [this](int index) {
        const QVariant raw = type_->itemData(index);
        model_.setSelectedEventType(raw.isValid() ? std::optional<QString>(raw.toString()) : std::nullopt);
    });
    connect(cleanOnly_, &QAbstractButton::toggled, &model_, &NewEventImportViewModel::setCleanOnly);
    for (auto changed :
         {&NewEventImportViewModel::eventNameChanged, &NewEventImportViewModel::selectedEventTypeChanged,
          &NewEventImportViewModel::cleanOnlyChanged}) {
        connect(&model_, changed, this, &NewEventFormView::refresh);
    }
    refresh();
}

void NewEventFormView::refresh() {
    if (name_->text() != model_.eventName())
        name_->setText(model_.eventName());
    const int typeIndex =
        model_.selectedEventType() ? std::max(0, type_->findData(*model_.selectedEventType())) : 0;
    if (type_->currentIndex() != typeIndex)
        type_->setCurrentIndex(typeIndex);
    if (cleanOnly_->isChecked() != model_.cleanOnly())
        cleanOnly_->setChecked(model_.cleanOnly());
    shield_->setSymbol(u"checkmark.shield.fill"_s,
                       model_.cleanOnly() ? style::color::blue() : style::color::secondary());
}

} // namespace velmor
