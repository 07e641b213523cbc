#include "library/setup/SetupView.h"

#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "library/setup/ScanningView.h"
#include "library/setup/SelectDirectoryView.h"
#include "library/setup/SetupCompleteView.h"
#include "library/setup/SetupLayout.h"
#include "platform/style/Colors.h"
#include "platform/style/PathText.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmor {

using setup::centred;

SetupView::SetupView(MusicLibraryScanner& scanner, UserPreferences& preferences, QWidget* parent,
                     FolderChooser chooser)
    : QDialog(parent), scanner_(scanner), preferences_(preferences) {
    using namespace style;
    setWindowTitle(u"Welcome to Velmor DJ Host"_s);
    setModal(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 60, 24, 24);
    column->setSpacing(0);
    auto* header = new QVBoxLayout;
    header->setSpacing(16);
    header->addWidget(new SymbolLabel(u"music.note.house.fill"_s, color::tint().lighter(120), 72, this), 0,
                      Qt::AlignHCenter);
    header->addWidget(centred(plainLabel(u"Welcome to Velmor DJ Host"_s, TextStyle::LargeTitle,
                                         color::primary(), this, QFont::Bold)));
    header->addWidget(centred(plainLabel(u"Let's set up your music library to get started"_s,
                                         TextStyle::Title3, color::secondary(), this)));
    column->addLayout(header);
    column->addSpacing(40);
    column->addStretch(1);

    steps_ = new QStackedWidget(this);
    select_ = new SelectDirectoryView([this](QUrl folder) { startScanOfChosenFolder(std::move(folder)); },
                                      std::move(chooser), steps_);
    scanning_ = new ScanningView(scanner_, steps_);
    complete_ = new SetupCompleteView([this] { finished_ = true, accept(); }, scanner_, steps_);
    steps_->addWidget(select_);
    steps_->addWidget(scanning_);
    steps_->addWidget(complete_);
    column->addWidget(steps_);
    column->addStretch(1);
    fitHeight();

    connect(&scanner_, &MusicLibraryScanner::isScanningChanged, this, &SetupView::refresh);
    refresh();
}

void SetupView::fitHeight() {
    // 700 × 500, taller only where the fonts at hand (or the lines shown on the last step)
    // need more to show every line whole. The steps are asked afresh: before the sheet is
    // on screen (a scan of missing folders ends at once) its layout hears of no change.
    steps_->updateGeometry();
    setFixedSize(700, std::max(500, layout()->totalMinimumSize().height()));
}

SetupView::Step SetupView::step() const {
    if (scanner_.isScanning()) {
        return Step::scanning;
    }
    if (!selectedDirectory_ && !scansMusicFolders_) {
        return Step::selectDirectory;
    }
    return Step::complete;
}

void SetupView::refresh() {
    switch (step()) {
    case Step::selectDirectory:
        steps_->setCurrentWidget(select_);
        break;
    case Step::scanning:
        steps_->setCurrentWidget(scanning_);
        break;
    case Step::complete:
        steps_->setCurrentWidget(complete_);
        break;
    }
}

void SetupView::startScanOfChosenFolder(QUrl folder) {
    preferences_.addDirectory(folder);
    selectedDirectory_ = folder;
    select_->setError(QString());
    const QString path = folder.toLocalFile();
    runScan(scanner_.scanLibrary(path), {path});
    refresh();
}

void SetupView::scanMusicFolders() {
    scansMusicFolders_ = true;
    QStringList paths;
    for (const QUrl& folder : preferences_.musicDirectories())
        paths.append(UserPreferences::folderPath(folder));
    runScan(scanner_.scanMusicDirectories(), paths);
    refresh();
}

QCoro::Task<void> SetupView::runScan(QCoro::Task<void> scan, QStringList paths) {
    QPointer<SetupView> self(this);
    MusicLibraryScanner* scanner = &scanner_;
    co_await scan;
    if (!self || scanner->isScanning()) {
        // Another scan was running: the sheet follows that one.
        co_return;
    }
    // The folders that could not be read, in the scanner's own words, one line a folder:
    // every one of them when the scan made no library. A scan that met its storage failing,
    // or could not save its library, says so in its own words.
    const bool complete = scanner->scanProgress().isComplete;
    const std::optional<ScanProblem>& problem = scanner->scanProblem();
    QStringList failures;
    if (complete || !problem) {
        for (const QString& path : complete ? scanner->inaccessibleFolders() : std::as_const(paths))
            failures.append(MusicLibraryScanner::accessFailure(style::pathText(path)));
    }
    const QString told = problem ? problem->message(style::pathText(problem->folderPath)) : QString();
    if (complete || self->scansMusicFolders_) {
        // Under the count, or in its place: the DJ's own folders (a drive not plugged in)
        // lead on to the window, where the music library's settings offer the rescan.
        if (!told.isEmpty())
            failures.append(told);
        self->complete_->setError(failures.join(u'\n'));
        self->fitHeight();
    } else {
        self->selectedDirectory_.reset();
        self->select_->setError(!told.isEmpty()
                                    ? told
                                    : failures.join(u'\n') +
                                          u". Choose a folder you can read, or check its permissions."_s);
        self->fitHeight();
    }
    self->refresh();
}

void SetupView::keyPressEvent(QKeyEvent* event) {
    // The setup has no way out but "Get Started".
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SetupView::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace velmor
