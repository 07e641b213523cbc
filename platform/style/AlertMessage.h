#pragma once

#include <QString>

class QMessageBox;

namespace velmor::style {

// Shows `message` under an alert's title, character for character (it may hold what a server
// sent), with the alert wide enough for it to stand on one line up to the width at which a
// longer message wraps: left to itself a message box is only as wide as its title, and wraps a
// short message word by word.
void setAlertMessage(QMessageBox& box, const QString& message);

} // namespace velmor::style
