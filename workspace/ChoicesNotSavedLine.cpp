/*
 * Shows an orange warning row with the view model's save failure, rebuilt on each
 * saveFailureChanged and hidden while the failure is empty.
 */
#include "workspace/ChoicesNotSavedLine.h"

#include "platform/style/Colors.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"
#include "workspace/EventDetailViewModel.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace velmor {

QString choicesNotSavedText(const QString& failure) {
    // section with -1 keeps the text after the last ": ", so "Cannot write: No space left on
    // device" gives "No space left on device". A failure with no ": " is kept whole.
    return u"Choices are not being saved: "_s + failure.section(u": "_s, -1) +
           u". They are saved as soon as the disk accepts them again."_s;
}

ChoicesNotSavedLine::ChoicesNotSavedLine(std::shared_ptr<EventDetailViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
    setObjectName(u"choicesNotSaved"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(
        new style::SymbolLabel(u"exclamationmark.triangle.fill"_s, style::color::orange(), 14, this), 0,
        Qt::AlignTop);
    text_ = style::plainLabel(QString(), style::TextStyle::Callout, style::color::orange(), this);
    text_->setObjectName(u"choicesNotSavedText"_s);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    connect(viewModel_.get(), &EventDetailViewModel::saveFailureChanged, this, &ChoicesNotSavedLine::refresh);
    // The signal reports only later changes, so the current state is shown now.
    refresh();
}

QString ChoicesNotSavedLine::text() const {
    return text_->text();
}

void ChoicesNotSavedLine::refresh() {
    const QString& failure = viewModel_->saveFailure();
    // The text is cleared too, so text() returns an empty string while the row is hidden.
    text_->setText(failure.isEmpty() ? QString() : choicesNotSavedText(failure));
    setVisible(!failure.isEmpty());
}

} // namespace velmor
