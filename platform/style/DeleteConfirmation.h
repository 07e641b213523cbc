#pragma once

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

namespace velmor::style {

// The warning box that asks before something is deleted for good: the title also as its
// text, the explanation below it, "Delete" (destructive) and "Cancel" (the default and the
// Escape key's button). It deletes itself when closed; the caller opens it and listens.
struct DeleteConfirmation {
    DeleteConfirmation(QWidget* parent, const QString& title, const QString& explanation);

    QMessageBox* box;
    QPushButton* remove;
};

} // namespace velmor::style
