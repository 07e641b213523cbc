/*
 * Mirrors EventSettingsModel's clean-only flag in a row with a shield icon, a label, a switch and
 * a spinner. Clicks on the switch go to setCleanOnly. The model's two change signals run refresh,
 * which recolours the shield and brings the switch into line. While the flag is being saved,
 * refresh also shows the spinner and disables the switch.
 */
#include "workspace/CleanFilterToggle.h"

#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/Switch.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"
#include "workspace/EventSettingsModel.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

CleanFilterToggle::CleanFilterToggle(EventSettingsModel& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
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
    switch_->setChecked(settings_.cleanOnly());
    switch_->setAccessibleName(u"Clean Versions Only"_s);
    // Any toggled signal writes to the model, so refresh must block signals when it sets the
    // switch itself.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { settings_.setCleanOnly(on); });
    row->addWidget(switch_);

    spinner_ = style::smallSpinner(this);
    row->addWidget(spinner_);

    // A change to the flag and a change to its saving state both re-run the same full refresh.
    connect(&settings_, &EventSettingsModel::cleanOnlyChanged, this, &CleanFilterToggle::refresh);
    connect(&settings_, &EventSettingsModel::isSavingCleanOnlyChanged, this, &CleanFilterToggle::refresh);
    refresh();
}

bool CleanFilterToggle::isSpinnerShown() const {
    return !spinner_->isHidden();
}

void CleanFilterToggle::refresh() {
    const bool cleanOnly = settings_.cleanOnly();
    shield_->setSymbol(u"checkmark.shield.fill"_s,
                       cleanOnly ? style::color::blue() : style::color::secondary());
    // The switch is set only when it differs from the model, and under a blocker, so a value from
    // the model is not sent straight back through setCleanOnly.
    if (switch_->isChecked() != cleanOnly) {
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(cleanOnly);
    }
    // Disabled while saving, so a click cannot start a second write before the first ends.
    switch_->setEnabled(!settings_.isSavingCleanOnly());
    spinner_->setVisible(settings_.isSavingCleanOnly());
}

} // namespace velmor
