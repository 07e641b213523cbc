#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velmor::style {

// Gives the widget the tool tip `make` returns, made only when it is about to show: a tool tip
// of an outside text is laid out to be made (plainToolTip), which a row that is only scrolled
// past should not pay for, once for each of its texts. An empty text shows none.
void setToolTipWhenShown(QWidget* widget, std::function<QString()> make);

} // namespace velmor::style
