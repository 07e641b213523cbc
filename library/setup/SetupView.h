#pragma once

#include "library/setup/FolderChooser.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedWidget;

namespace velmor {

class MusicLibraryScanner;
class ScanningView;
class SelectDirectoryView;
class SetupCompleteView;
class UserPreferences;

// The first-run setup sheet: choose a folder, scan it, done. It cannot be skipped; it ends
// with "Get Started". A chosen folder that cannot be scanned brings the DJ back to the
// chooser with the reason, rather than to a completion that found nothing. Opened on the
// DJ's own folders, it never holds the DJ: when none can be read it ends with the reason.
// The completion step names every folder that could not be read.
class SetupView : public QDialog {
    Q_OBJECT
public:
    enum class Step { selectDirectory, scanning, complete };

    SetupView(MusicLibraryScanner& scanner, UserPreferences& preferences, QWidget* parent = nullptr,
              FolderChooser chooser = systemFolderChooser());

    Step step() const;
    const std::optional<QUrl>& selectedDirectory() const { return selectedDirectory_; }
    SelectDirectoryView* selectDirectoryView() const { return select_; }
    ScanningView* scanningView() const { return scanning_; }
    SetupCompleteView* completeView() const { return complete_; }

    // The chooser's callback: remember the folder, add it to the preferences, start its scan.
    void startScanOfChosenFolder(QUrl folder);
    // Scans every one of the DJ's music folders into one library, as the rescan does, and
    // leaves the folders as they are; the sheet shows the scan, then its result: the count
    // with a line for each folder that could not be read, or those lines alone when none
    // of them could be.
    void scanMusicFolders();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Follows a started scan of the folders to its end.
    QCoro::Task<void> runScan(QCoro::Task<void> scan, QStringList paths);
    void refresh();
    void fitHeight();

    MusicLibraryScanner& scanner_;
    UserPreferences& preferences_;
    std::optional<QUrl> selectedDirectory_;
    QStackedWidget* steps_;
    SelectDirectoryView* select_;
    ScanningView* scanning_;
    SetupCompleteView* complete_;
    bool scansMusicFolders_ = false; // opened on the DJ's folders, not on a chosen one
    bool finished_ = false;
};

} // namespace velmor
