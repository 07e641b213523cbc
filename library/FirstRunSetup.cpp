/*
 * Implements the first-run setup dialog, which cannot be dismissed and takes the user through
 * three stacked pages: choose a folder, watch the scan, then see the result. SetupView holds the
 * chosen folder and derives the visible page from two things only: whether the scanner is
 * scanning, and whether a folder is selected. It refreshes whenever the scanner's scanning state
 * changes. Choosing a folder records it in the preferences and starts a coroutine that awaits the
 * scan. If the scan ends incomplete, the coroutine clears the selection and sends the user back to
 * the chooser with an error. The scan and completion pages read the scanner directly and update on
 * its progress and cache signals.
 */
#include "library/FirstRunSetup.h"

#include "library/MusicLibraryScanner.h"
#include "library/ScanProgress.h"
#include "library/UserPreferences.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A zero-margin vertical layout installed on owner, with its contents centred both ways. Each page
// starts from this.
QVBoxLayout* centredColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return column;
}

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Auto-default is off so that pressing Return in the dialog does not trigger this button by
// itself.
QPushButton* largeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(style::textFont(style::TextStyle::Headline));
    button->setMaximumWidth(300);
    button->setAutoDefault(false);
    style::applyProminent(button, style::color::tint(), style::ControlSize::Large);
    return button;
}

} // namespace

// Setup is needed only when all three conditions are absent. Any folder, cache or running scan
// skips it.
bool firstRunSetupNeeded(bool hasMusicDirectories, bool hasLibraryCache, bool isScanning) {
    return !hasMusicDirectories && !hasLibraryCache && !isScanning;
}

// A cache file that is still loading counts as a library, so a slow cache read does not open the
// setup.
bool firstRunSetupNeeded(const UserPreferences& preferences, const MusicLibraryScanner& scanner) {
    // A cache file still being read counts as a library.
    return firstRunSetupNeeded(!preferences.musicDirectories().isEmpty(),
                               scanner.cache() != nullptr || scanner.isLoadingCache(), scanner.isScanning());
}

QString scanCountText(const ScanProgress& progress) {
    return QString::number(progress.filesScanned) + u" of "_s + QString::number(progress.totalFiles) +
           u" files"_s;
}

// A total of 0 gives "0%" rather than a division by zero. 37 of 120 is 30.83, which prints as
// "31%" because %.0f rounds.
QString scanPercentText(const ScanProgress& progress) {
    const double percent = progress.totalFiles > 0 ? static_cast<double>(progress.filesScanned) /
                                                         static_cast<double>(progress.totalFiles) * 100.0
                                                   : 0.0;
    return QString::asprintf("%.0f%%", percent);
}

FolderChooser systemFolderChooser() {
    // The dialog lives on the stack and runs its own event loop through exec(). Cancelling, or
    // accepting with nothing selected, yields nothing.
    return [](QWidget* parent) -> std::optional<QUrl> {
        QFileDialog panel(parent);
        panel.setWindowModality(Qt::ApplicationModal);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly);
        panel.setWindowTitle(u"Select your music library folder"_s);
        panel.setLabelText(QFileDialog::Accept, u"Select"_s);
        if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty()) {
            return std::nullopt;
        }
        // Only the first URL is returned, since the panel is in directory mode.
        return panel.selectedUrls().first();
    };
}

// --- SelectDirectoryView

SelectDirectoryView::SelectDirectoryView(std::function<void(QUrl)> onSelectDirectory, FolderChooser chooser,
                                         QWidget* parent)
    : QWidget(parent), onSelectDirectory_(std::move(onSelectDirectory)), chooser_(std::move(chooser)) {
    using namespace style;
    // Stacks the title and hint, the choose button, a hidden error line and a row of location
    // tips.
    auto* column = centredColumn(this, 24);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(centred(
        plainLabel(u"Select Your Music Folder"_s, TextStyle::Title2, color::primary(), this, QFont::Bold)));
    auto* hint = centred(plainLabel(u"Choose the folder containing your DJ music library"_s,
                                    TextStyle::Callout, color::secondary(), this));
    hint->setWordWrap(true);
    texts->addWidget(hint);
    column->addLayout(texts);

    button_ = largeButton(u"Choose Music Folder"_s, this);
    button_->setIcon(symbolIcon(u"folder.badge.plus"_s, Qt::white, 16));
    // The click opens the chooser. A folder the user confirms is passed on to onSelectDirectory_.
    connect(button_, &QPushButton::clicked, this, &SelectDirectoryView::chooseFolder);
    column->addWidget(button_, 0, Qt::AlignHCenter);

    // The error line starts empty and hidden, and setError shows it only when there is text.
    error_ = centred(plainLabel(QString(), TextStyle::Caption, color::red(), this));
    error_->setWordWrap(true);
    error_->setMaximumWidth(500);
    error_->hide();
    column->addWidget(error_, 0, Qt::AlignHCenter);

    auto* tips = new QVBoxLayout;
    tips->setSpacing(8);
    tips->setContentsMargins(0, 8, 0, 0);
    tips->addWidget(
        centred(plainLabel(u"Tip: Common locations"_s, TextStyle::Caption, color::secondary(), this)));
    auto* tipRow = new QHBoxLayout;
    tipRow->setSpacing(16);
    tipRow->addStretch(1);
    for (const QString& tip : {u"• ~/Music"_s, u"• External Drives"_s, u"• Dropbox/Cloud"_s}) {
        tipRow->addWidget(plainLabel(tip, TextStyle::Caption2, color::secondary(), this));
    }
    tipRow->addStretch(1);
    tips->addLayout(tipRow);
    column->addLayout(tips);
}

void SelectDirectoryView::chooseFolder() {
    // The chooser gets the top-level window as its parent, so the panel is modal over the whole
    // dialog. Nothing happens when it is cancelled.
    if (std::optional<QUrl> folder = chooser_(window())) {
        onSelectDirectory_(*folder);
    }
}

void SelectDirectoryView::setError(const QString& error) {
    error_->setText(error);
    // Passing an empty string clears the line and hides it.
    error_->setVisible(!error.isEmpty());
}

// --- ScanningView

ScanningView::ScanningView(MusicLibraryScanner& scanner, QWidget* parent)
    : QWidget(parent), scanner_(scanner) {
    using namespace style;
    // Builds a title, a progress bar, a row with the count on the left and the percentage on the
    // right, a current-file line and an info note.
    auto* column = centredColumn(this, 24);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(centred(plainLabel(u"Scanning Your Music Library"_s, TextStyle::Title2, color::primary(),
                                        this, QFont::Bold)));
    texts->addWidget(centred(plainLabel(u"This may take a few minutes depending on library size"_s,
                                        TextStyle::Callout, color::secondary(), this)));
    column->addLayout(texts);

    auto* progress = new QVBoxLayout;
    progress->setSpacing(16);
    bar_ = new QProgressBar(this);
    bar_->setFixedWidth(400);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    // The chunk takes the tint colour, formatted as a name with %1.
    bar_->setStyleSheet(
        u"QProgressBar { background: rgba(255,255,255,30); border: none; border-radius: 3px; }"
        "QProgressBar::chunk { background: %1; border-radius: 3px; }"_s.arg(color::tint().name()));
    progress->addWidget(bar_, 0, Qt::AlignHCenter);
    auto* countRow = new QWidget(this);
    countRow->setFixedWidth(400);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    count_ = plainLabel(QString(), TextStyle::Headline, color::primary(), countRow);
    percent_ = plainLabel(QString(), TextStyle::Headline, color::tint().lighter(130), countRow);
    countLayout->addWidget(count_);
    countLayout->addStretch(1);
    countLayout->addWidget(percent_);
    progress->addWidget(countRow, 0, Qt::AlignHCenter);
    currentFile_ = plainLabel(QString(), TextStyle::Caption, color::secondary(), this);
    currentFile_->setFixedWidth(400);
    currentFile_->setWordWrap(false);
    progress->addWidget(currentFile_, 0, Qt::AlignHCenter);
    column->addLayout(progress);

    auto* info = new QHBoxLayout;
    info->setSpacing(8);
    info->setContentsMargins(0, 8, 0, 0);
    info->addStretch(1);
    info->addWidget(new SymbolLabel(u"info.circle"_s, color::blue(), 14, this));
    info->addWidget(plainLabel(u"You can continue using the app once scanning completes"_s,
                               TextStyle::Caption, color::primary(), this));
    info->addStretch(1);
    column->addLayout(info);

    // Connects first and then refreshes once, so the labels show the current progress before any
    // signal arrives.
    connect(&scanner_, &MusicLibraryScanner::scanProgressChanged, this, &ScanningView::refresh);
    refresh();
}

void ScanningView::refresh() {
    const ScanProgress& progress = scanner_.scanProgress();
    // The bar's range is an int; scale large libraries down rather than overflow.
    const qint64 total = progress.totalFiles;
    // QProgressBar takes int. Totals above one million are divided down: 2,500,000 files give
    // scale 3, a range of 833,333, and 1,000,000 scanned gives a value of 333,333.
    const qint64 scale = total > 1'000'000 ? total / 1'000'000 + 1 : 1;
    // A total of 0 still gives a range of 1, so the empty bar is not drawn as busy.
    bar_->setRange(0, static_cast<int>(qMax<qint64>(1, total / scale)));
    // Clamping to the total keeps the value inside the range if the scanned count runs ahead.
    bar_->setValue(static_cast<int>(qMin(progress.filesScanned, total) / scale));
    count_->setText(scanCountText(progress));
    percent_->setText(scanPercentText(progress));
    // One line: a long name is cut at the end rather than wrapped.
    currentFile_->setText(
        currentFile_->fontMetrics().elidedText(progress.currentFile, Qt::ElideMiddle, currentFile_->width()));
    // The tooltip keeps the full path that the elided text hides.
    currentFile_->setToolTip(progress.currentFile);
    // The line disappears when no file is being scanned.
    currentFile_->setVisible(!progress.currentFile.isEmpty());
}

// --- SetupCompleteView

SetupCompleteView::SetupCompleteView(std::function<void()> onContinue, MusicLibraryScanner& scanner,
                                     QWidget* parent)
    : QWidget(parent), scanner_(scanner) {
    using namespace style;
    // The checkmark, the title, the track count, "Get Started" and a note about Settings.
    auto* column = centredColumn(this, 24);
    column->addWidget(new SymbolLabel(u"checkmark.circle.fill"_s, color::green(), 64, this), 0,
                      Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(12);
    texts->addWidget(
        centred(plainLabel(u"Setup Complete!"_s, TextStyle::Title2, color::primary(), this, QFont::Bold)));
    count_ = centred(plainLabel(QString(), TextStyle::Callout, color::secondary(), this));
    texts->addWidget(count_);
    column->addLayout(texts);
    button_ = largeButton(u"Get Started"_s, this);
    button_->setMinimumWidth(160);
    // The callback is moved into the lambda, so the view keeps the only copy.
    connect(button_, &QPushButton::clicked, this, [onContinue = std::move(onContinue)] { onContinue(); });
    column->addWidget(button_, 0, Qt::AlignHCenter);
    auto* manage = centred(plainLabel(u"You can manage your music library in Settings anytime"_s,
                                      TextStyle::Caption, color::secondary(), this));
    manage->setContentsMargins(0, 8, 0, 0);
    column->addWidget(manage);

    // The count follows the scanner's cache, which appears or changes once a scan has finished.
    connect(&scanner_, &MusicLibraryScanner::cacheChanged, this, &SetupCompleteView::refresh);
    refresh();
}

void SetupCompleteView::refresh() {
    const auto& cache = scanner_.cache();
    // With no cache, the count line is hidden and keeps its previous text.
    count_->setVisible(cache != nullptr);
    if (cache) {
        count_->setText(u"Found "_s + QString::number(cache->totalFiles) + u" tracks in your library"_s);
    }
}

// --- SetupView

SetupView::SetupView(MusicLibraryScanner& scanner, UserPreferences& preferences, QWidget* parent,
                     FolderChooser chooser)
    : QDialog(parent), scanner_(scanner), preferences_(preferences) {
    using namespace style;
    setWindowTitle(u"Welcome to Velmor DJ Host"_s);
    // The size is fixed and the dialog is modal, and the header sits above the stacked pages.
    setFixedSize(700, 500);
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
    // The chooser's result goes straight into startScanOfChosenFolder. The chooser is moved into
    // the view, which calls it.
    select_ = new SelectDirectoryView([this](QUrl folder) { startScanOfChosenFolder(std::move(folder)); },
                                      std::move(chooser), steps_);
    scanning_ = new ScanningView(scanner_, steps_);
    // The comma expression sets finished_ before accept(), so the closeEvent guard no longer
    // refuses to close.
    complete_ = new SetupCompleteView([this] { finished_ = true, accept(); }, scanner_, steps_);
    steps_->addWidget(select_);
    steps_->addWidget(scanning_);
    steps_->addWidget(complete_);
    column->addWidget(steps_);
    column->addStretch(1);

    // Only changes in scanning state move between pages; the views update their own contents from
    // other signals.
    connect(&scanner_, &MusicLibraryScanner::isScanningChanged, this, &SetupView::refresh);
    refresh();
}

// A running scan always shows the scanning page, even one the dialog did not start. Once it stops,
// a remembered folder means completion and no folder means the chooser.
SetupView::Step SetupView::step() const {
    if (scanner_.isScanning()) {
        return Step::scanning;
    }
    if (!selectedDirectory_) {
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
    // The folder is stored before the scan so that step() reports completion as soon as scanning
    // stops. The previous error is cleared.
    selectedDirectory_ = folder;
    select_->setError(QString());
    preferences_.addDirectory(folder);
    // The returned task is not awaited. The coroutine continues in the background, and refresh
    // runs right away to show whatever step the scanner's state now gives.
    runScan(folder.toLocalFile());
    refresh();
}

QCoro::Task<void> SetupView::runScan(QString path) {
    // The dialog can be destroyed while the scan runs. QPointer becomes null in that case, and the
    // local scanner pointer avoids reaching it through this.
    QPointer<SetupView> self(this);
    MusicLibraryScanner* scanner = &scanner_;
    co_await scanner->scanLibrary(path);
    // If the dialog is gone, or a scan is still running after this one returned, nothing is
    // changed.
    if (!self || scanner->isScanning()) {
        // Another scan was running: the sheet follows that one.
        co_return;
    }
    // An incomplete scan clears the selection, so step() falls back to the chooser, and the error
    // line names the path.
    if (!scanner->scanProgress().isComplete) {
        // The folder could not be opened: back to the chooser, with the reason.
        self->selectedDirectory_.reset();
        self->select_->setError(u"Failed to access directory: "_s + path +
                                u". Choose a folder you can read, or check its permissions."_s);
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
    // Every close request is ignored until "Get Started" sets finished_.
    if (!finished_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace velmor
