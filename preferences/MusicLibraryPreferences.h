#pragma once

#include "library/ScanProgress.h"
#include "preferences/FolderImporter.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velmor {

class CompactMusicDirectoryRow;
class MusicLibraryScanner;
class UserPreferences;

// The "Music Library" page: the music folders with "Add Folder" and a remove button per
// folder on one side, the library's state (not scanned, scanned with its count and age,
// or a scan's progress) with "Scan Library" / "Re-scan Library" on the other. Keeps no
// data of its own: everything it shows is the folder store's and the scanner's.
class MusicLibraryPreferences : public QWidget {
    Q_OBJECT
public:
    MusicLibraryPreferences(UserPreferences& preferences, MusicLibraryScanner& scanner,
                            FolderImporter folderImporter, QWidget* parent = nullptr);

    // The completion of the folder importer: each chosen folder goes to the folder store,
    // in order; a failure adds nothing. Starts no scan.
    void addFolders(const FolderImportOutcome& outcome);
    // Scans the configured folders, in the list's order, into one library; returns at once.
    void rescanLibrary();

    bool showFilePicker() const { return showFilePicker_; }
    void setShowFilePicker(bool show);

    // "x / y (z%)".
    static QString progressText(const ScanProgress& progress);
    // What the last scan has to tell beyond the library's state: why it kept the library as it
    // was, or that it could not save it; hidden when nothing.
    QLabel* problemLabel() const { return problem_; }

    QList<CompactMusicDirectoryRow*> rows() const;
    QWidget* emptyFolders() const { return emptyFolders_; }
    QPushButton* addFolderButton() const { return addFolder_; }
    QPushButton* scanButton() const { return scan_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* progressLabel() const { return progressText_; }
    QWidget* scannedState() const { return scanned_; }
    QWidget* notScannedState() const { return notScanned_; }
    QLabel* trackCountLabel() const { return trackCount_; }
    QLabel* lastScannedLabel() const { return lastScanned_; }

private:
    void refreshFolders();
    void refreshStatus();
    void refreshLastScanned();

    UserPreferences& preferences_;
    MusicLibraryScanner& scanner_;
    FolderImporter folderImporter_;
    bool showFilePicker_ = false;

    QWidget* list_;
    QVBoxLayout* listRows_;
    QWidget* emptyFolders_;
    QPushButton* addFolder_;
    QWidget* scanned_;
    QLabel* trackCount_;
    QLabel* lastScanned_;
    QWidget* notScanned_;
    QLabel* problem_;
    QWidget* progress_;
    QProgressBar* progressBar_;
    QLabel* progressText_;
    QPushButton* scan_;
    QTimer ageTimer_;
};

} // namespace velmor
