/*
 * Asks where to save an export, starting in the home folder with the proposed name filled in.
 */
#include "workspace/QtExportSavePanel.h"

#include <QDir>
#include <QFileDialog>

namespace velmor {

std::optional<QString> QtExportSavePanel::runModal(const QString& proposedName, QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QDir::home());
    dialog.selectFile(proposedName);
    // Cancelling, or accepting with nothing selected, yields no destination.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace velmor
