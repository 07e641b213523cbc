/*
 * Builds the default folder importer: a window-modal, non-native file dialog over the page that
 * deletes itself on close. It reports each accepted selection to chosen as local-file URLs, and
 * then calls closed when it finishes; it only ever hands over a list.
 */
#include "preferences/FolderImporter.h"

#include "platform/files/PanelFolder.h"

#include <QAbstractItemView>
#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace velmor {

FolderImporter systemFolderImporter() {
    return [](QWidget* page, std::function<void(FolderImportOutcome)> chosen, std::function<void()> closed) {
        auto* panel = new QFileDialog(page, u"Add Music Folders"_s, files::panelStartFolder());
        panel->setWindowModality(Qt::WindowModal);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        // Our own panel: the desktop's folder chooser takes one folder at a time.
        panel->setOption(QFileDialog::DontUseNativeDialog);
        panel->setOption(QFileDialog::ShowDirsOnly);
        panel->setFileMode(QFileDialog::Directory);
        panel->setLabelText(QFileDialog::Accept, u"Add"_s);
        // The non-native dialog's list and tree views are found by object name and switched to
        // extended selection, so several folders can be picked at once.
        for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>(u"listView"_s))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>(u"treeView"_s))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Both connections use the panel as context, so they disappear with it.
        QObject::connect(panel, &QFileDialog::filesSelected, panel, [chosen](const QStringList& paths) {
            QList<QUrl> folders;
            for (const QString& path : paths)
                folders.append(QUrl::fromLocalFile(path));
            chosen(folders);
        });
        QObject::connect(panel, &QDialog::finished, panel, [closed] { closed(); });
        panel->open();
    };
}

} // namespace velmor
