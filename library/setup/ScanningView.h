#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace velmor {

class MusicLibraryScanner;
struct ScanProgress;

// The texts of the scan step for a progress value: "<n> of <total> files" and the
// whole-number percentage ("0%" while the total is 0).
QString scanCountText(const ScanProgress& progress);
QString scanPercentText(const ScanProgress& progress);

// The second step of the first-run setup: the running scan's progress.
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

} // namespace velmor
