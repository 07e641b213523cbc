/*
 * Runs a modal file dialog for picking one existing audio file, and reports whether it was
 * confirmed and which path was chosen.
 */
#include "workspace/QtAudioFilePanel.h"

#include "platform/files/PanelFolder.h"

#include <QFileDialog>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace velmor {

OpenPanelAnswer QtAudioFilePanel::runModal(const QString& message) {
    QFileDialog dialog(parent_, message);
    dialog.setObjectName(u"audioFilePanel"_s);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(files::panelStartFolder());
    // Audio in general, MP3 and MPEG-4 audio; a DJ's library holds these kinds.
    dialog.setNameFilters(
        {u"Audio (*.mp3 *.m4a *.m4b *.mp4 *.aac *.alac *.wav *.aif *.aiff *.flac *.ogg *.opus)"_s,
         u"MP3 Audio (*.mp3)"_s, u"MPEG-4 Audio (*.m4a *.m4b *.mp4 *.aac)"_s});
    OpenPanelAnswer answer;
    // confirmed is true on acceptance even if no usable path comes back; filePath then keeps the
    // answer's default.
    answer.confirmed = dialog.exec() == QDialog::Accepted;
    if (answer.confirmed) {
        const QStringList files = dialog.selectedFiles();
        if (!files.isEmpty() && !files.first().isEmpty())
            answer.filePath = files.first();
    }
    return answer;
}

} // namespace velmor
