/*
 * Opens a non-modal save dialog that deletes itself on close, starts in the home folder, filters
 * by the export format, and reports the outcome through the completion when the dialog finishes.
 */
#include "charts/ChartSavePanel.h"

#include <QDir>
#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace velmor {

void QtChartSavePanel::open(const QString& proposedName, ExportFormat format, Completion completion) {
    // No parent: the panel is a window of its own and outlives a sheet that closes meanwhile.
    auto* dialog = new QFileDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QDir::home());
    if (format == ExportFormat::csv) {
        dialog->setNameFilter(u"Comma-Separated Text (*.csv)"_s);
        // The default suffix is added when the typed name has none, for example "top" becomes
        // "top.csv".
        dialog->setDefaultSuffix(u"csv"_s);
    } else {
        dialog->setNameFilter(u"M3U Playlist (*.m3u8 *.m3u)"_s);
        dialog->setDefaultSuffix(u"m3u8"_s);
    }
    dialog->selectFile(proposedName);
    // The dialog is the context object, so the connection ends with it; the completion is held by
    // copy in the lambda.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, completion](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // Acceptance with no selected file counts as a cancel and yields nullopt.
        if (result == QDialog::Accepted && !chosen.isEmpty())
            completion(chosen.constFirst());
        else
            completion(std::nullopt);
    });
    dialog->show();
}

} // namespace velmor
