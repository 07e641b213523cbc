/*
 * Builds the default FolderChooser. Each call opens a modal folder-only dialog at the panel start
 * folder and returns the first chosen URL.
 */
#include "library/setup/FolderChooser.h"

#include "platform/files/PanelFolder.h"

#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace velmor {

FolderChooser systemFolderChooser() {
    return [](QWidget* parent) -> std::optional<QUrl> {
        QFileDialog panel(parent);
        panel.setWindowModality(Qt::ApplicationModal);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly);
        panel.setWindowTitle(u"Select your music library folder"_s);
        panel.setLabelText(QFileDialog::Accept, u"Select"_s);
        panel.setDirectory(files::panelStartFolder());
        // A cancel and an accepted panel with no selection both give nothing.
        if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty()) {
            return std::nullopt;
        }
        return panel.selectedUrls().first();
    };
}

} // namespace velmor
