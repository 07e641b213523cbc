/*
 * Builds a loading page as one vertical column. Equal stretches above and below centre a 24-pixel
 * spinner over a body-text label, both in the secondary colour and 10 pixels apart.
 */
#include "platform/style/LoadingPage.h"

#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/Text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmor::style {

LoadingPage::LoadingPage(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    auto* spinner = new Spinner(24, this);
    setTextColor(spinner, color::secondary());
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    label_ = plainLabel(text, TextStyle::Body, color::secondary(), this);
    column->addWidget(label_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace velmor::style
