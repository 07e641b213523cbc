#pragma once

#include <QStringList>
#include <functional>

class QFileDialog;

namespace velmor::test {

// Runs xdotool on the display with the arguments; false when it failed or took more than
// a few seconds (without a window manager a focus request may never be answered).
bool xdotool(const QStringList& arguments);
// Once a file panel is up (application- or window-modal), focuses it and types into it as
// the DJ would; `typing` names the keys.
void whenPanelOpens(std::function<void(QFileDialog&)> typing);

} // namespace velmor::test
