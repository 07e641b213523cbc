#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace velmor {

class UserPreferences;
class MusicLibraryScanner;
struct ScanProgress;

// Whether the first-run setup is due: no music folder, no library cache and no scan running.
bool firstRunSetupNeeded(bool hasMusicDirectories, bool hasLibraryCache, bool isScanning);
bool firstRunSetupNeeded(const UserPreferences& preferences, const MusicLibraryScanner& scanner);
// The music folder to scan as the window comes on screen: the first of the DJ's folders
// while there is no library cache and no scan running (folders adopted on a first run, or
// a scan that never completed). Nothing when the library needs no scan.
std::optional<QUrl> folderToScanFirst(const UserPreferences& preferences, const MusicLibraryScanner& scanner);

// The texts of the scan step for a progress value: "<n> of <total> files" and the
// whole-number percentage ("0%" while the total is 0).
QString scanCountText(const ScanProgress& progress);
QString scanPercentText(const ScanProgress& progress);

// Asks the DJ for a folder; nothing when the panel was cancelled.
using FolderChooser = std::function<std::optional<QUrl>(QWidget* parent)>;
// The application-modal open panel: folders only, one at a time.
FolderChooser systemFolderChooser();

// The first step: choose the music folder.
class SelectDirectoryView : public QWidget {
    Q_OBJECT
public:
    SelectDirectoryView(std::function<void(QUrl)> onSelectDirectory, FolderChooser chooser,
                        QWidget* parent = nullptr);

    void chooseFolder();
    // The line under the button telling why the last folder could not be scanned.
    void setError(const QString& error);
    QLabel* errorLine() const { return error_; }
    QPushButton* chooseButton() const { return button_; }

private:
    std::function<void(QUrl)> onSelectDirectory_;
    FolderChooser chooser_;
    QPushButton* button_;
    QLabel* error_;
};

// The second step: the running scan's progress.
class ScanningView : public QWidget {
    Q_OBJECT
public:
    explicit ScanningView(MusicLibraryScanner& scanner, QWidget* parent = nullptr);

    QProgressBar* progressBar() const { return bar_; }
    QLabel* countLabel() const { return count_; }
    QLabel* percentLabel() const { return percent_; }
    QLabel* currentFileLabel() const { return currentFile_; }

private:
    void refresh();

    MusicLibraryScanner& scanner_;
    QProgressBar* bar_;
    QLabel* count_;
    QLabel* percent_;
    QLabel* currentFile_;
};

// The last step: the result and "Get Started".
class SetupCompleteView : public QWidget {
    Q_OBJECT
public:
    SetupCompleteView(std::function<void()> onContinue, MusicLibraryScanner& scanner,
                      QWidget* parent = nullptr);

    QLabel* countLine() const { return count_; }
    QPushButton* continueButton() const { return button_; }

private:
    void refresh();

    MusicLibraryScanner& scanner_;
    QLabel* count_;
    QPushButton* button_;
};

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
