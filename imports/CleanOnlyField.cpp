/*
 * Lays out the clean-only row and its hint, and keeps the shield's colour in step with the switch.
 * Every change of the switch, whether from a click or from setChecked, runs refresh through the
 * toggled signal.
 */
#include "imports/CleanOnlyField.h"

#include "platform/style/Colors.h"
#include "platform/style/Switch.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

// Zero margins let the field line up with the sheet's other fields. The row and the hint are 8
// apart.
CleanOnlyField::CleanOnlyField(QWidget* parent) : QWidget(parent) {
    using namespace style;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The shield starts grey; only a toggle recolours it.
    shield_ = new SymbolLabel(u"checkmark.shield.fill"_s, color::secondary(), 16, this);
    row->addWidget(shield_);
    row->addWidget(plainLabel(u"Clean Versions Only"_s, TextStyle::Body, color::primary(), this));
    row->addStretch(1);
    // A switch: a check box all but vanishes on the dark sheets.
    switch_ = new Switch(this);
    switch_->setObjectName(u"cleanOnly"_s);
    switch_->setAccessibleName(u"Clean Versions Only"_s);
    row->addWidget(switch_);
    column->addLayout(row);
    QLabel* hint = plainLabel(u"Filter explicit content and prioritize clean versions from your library"_s,
                              TextStyle::Caption, color::secondary(), this);
    hint->setWordWrap(true);
    hint->setContentsMargins(4, 0, 0, 0);
    column->addWidget(hint);
    // Toggled fires only when the state actually changes, so each real change recolours the shield
    // exactly once.
    connect(switch_, &QAbstractButton::toggled, this, &CleanOnlyField::refresh);
}

bool CleanOnlyField::isChecked() const {
    return switch_->isChecked();
}

// This goes through the switch, so refresh follows by way of toggled; setting the state the switch
// already has does nothing.
void CleanOnlyField::setChecked(bool on) {
    switch_->setChecked(on);
}

// The symbol stays the same and only its colour follows the state: blue while on, secondary grey
// while off.
void CleanOnlyField::refresh() {
    shield_->setSymbol(u"checkmark.shield.fill"_s,
                       isChecked() ? style::color::blue() : style::color::secondary());
}

} // namespace velmor
