#pragma once

#include "library/setup/FolderChooser.h"

#include <QDialog>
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
// with "Get Started". A folder that cannot be scanned brings the DJ back to the chooser with
// the reason, rather than to a completion that found nothing.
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
    // Scans a folder that is already one of the DJ's music folders; the sheet shows the
    // scan, then its result (or the chooser with the reason when it cannot be read).
    void scanMusicFolder(QUrl folder);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<void> runScan(QString path);
    void refresh();

    MusicLibraryScanner& scanner_;
    UserPreferences& preferences_;
    std::optional<QUrl> selectedDirectory_;
    QStackedWidget* steps_;
    SelectDirectoryView* select_;
    ScanningView* scanning_;
    SetupCompleteView* complete_;
    bool finished_ = false;
};

} // namespace velmor
