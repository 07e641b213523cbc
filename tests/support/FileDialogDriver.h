#pragma once

#include <QStringList>
#include <functional>

class QFileDialog;

namespace velmor::test {

// Runs xdotool on the test's display; true when it succeeded.
bool xdotool(const QStringList& arguments);

// Once the next file dialog is up and focused, hands it to `typing`, which types into it
// as the DJ would (with xdotool). For tests on a display server (run-under-xvfb.sh).
void whenFileDialogOpens(std::function<void(QFileDialog&)> typing);

} // namespace velmor::test
