/*
 * Builds the music-library page in two columns: the configured folders on the left and the
 * scanner's library status on the right. The page keeps no copy of either. refreshFolders rebuilds
 * the rows from UserPreferences whenever the folder list changes. refreshStatus recomputes every
 * status widget from the scanner's current state on each of its change signals and on folder
 * changes. A one-second timer refreshes only the last-scanned text. Folders are added through the
 * injected FolderImporter, with showFilePicker_ keeping a single picker open.
 */
#include "preferences/MusicLibraryPreferences.h"

#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/PathText.h"
#include "platform/style/Symbol.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"
#include "preferences/CompactMusicDirectoryRow.h"
#include "preferences/ElapsedTime.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A centred column of a large symbol over centred texts: the library's two states.
QWidget* libraryState(const QString& symbol, const QColor& color, const QList<QLabel*>& texts,
                      QWidget* parent) {
    auto* state = new QWidget(parent);
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    column->addWidget(new style::SymbolLabel(symbol, color, 72, state), 0, Qt::AlignHCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    for (QLabel* text : texts) {
        // Labels made with another parent are reparented onto the state widget, so hiding the
        // state hides them too.
        text->setParent(state);
        text->setAlignment(Qt::AlignCenter);
        lines->addWidget(text, 0, Qt::AlignHCenter);
    }
    column->addLayout(lines);
    return state;
}

} // namespace

MusicLibraryPreferences::MusicLibraryPreferences(UserPreferences& preferences, MusicLibraryScanner& scanner,
                                                 FolderImporter folderImporter, QWidget* parent)
    : QWidget(parent), preferences_(preferences), scanner_(scanner),
      folderImporter_(std::move(folderImporter)) {
    using namespace style;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(divider(Qt::Horizontal, this));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    page->addLayout(columns, 1);

    // The folder column.
    auto* folders = new QVBoxLayout;
    folders->setContentsMargins(20, 20, 20, 20);
    folders->setSpacing(16);
    folders->addWidget(plainLabel(u"Folders"_s, TextStyle::Title2, color::primary(), this, QFont::DemiBold));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // list_ is the scroll area itself; it and emptyFolders_ take turns in the same column, chosen
    // by refreshFolders.
    list_ = scroll;
    auto* listBody = new QWidget;
    listRows_ = new QVBoxLayout(listBody);
    listRows_->setContentsMargins(0, 0, 0, 0);
    listRows_->setSpacing(0);
    // The trailing stretch keeps the rows at the top; rows are inserted before it.
    listRows_->addStretch(1);
    scroll->setWidget(listBody);
    folders->addWidget(scroll, 1);
    emptyFolders_ = new QWidget(this);
    auto* empty = new QVBoxLayout(emptyFolders_);
    empty->setSpacing(12);
    empty->addStretch(1);
    empty->addWidget(new SymbolLabel(u"folder.badge.questionmark"_s, color::secondary(), 64, emptyFolders_),
                     0, Qt::AlignHCenter);
    empty->addWidget(plainLabel(u"No folders added"_s, TextStyle::Title3, color::secondary(), emptyFolders_),
                     0, Qt::AlignHCenter);
    empty->addStretch(1);
    folders->addWidget(emptyFolders_, 1);
    addFolder_ = new QPushButton(u"Add Folder"_s, this);
    addFolder_->setIcon(spacedSymbol(u"plus"_s));
    addFolder_->setIconSize(spacedSymbolSize());
    addFolder_->setFont(textFont(TextStyle::Title3));
    addFolder_->setAutoDefault(false);
    applyBordered(addFolder_, ControlSize::Large);
    connect(addFolder_, &QPushButton::clicked, this, [this] { setShowFilePicker(true); });
    folders->addWidget(addFolder_, 0, Qt::AlignLeft);
    columns->addLayout(folders, 1);

    columns->addWidget(divider(Qt::Vertical, this));

    // The status column.
    auto* status = new QVBoxLayout;
    status->setContentsMargins(20, 20, 20, 20);
    status->setSpacing(24);
    status->addWidget(
        plainLabel(u"Library Status"_s, TextStyle::Title2, color::primary(), this, QFont::DemiBold));
    status->addStretch(1);
    // trackCount_ and lastScanned_ are kept as fields because their text changes; the other state
    // labels are fixed.
    trackCount_ = plainLabel({}, TextStyle::Title3, color::secondary(), this);
    lastScanned_ = plainLabel({}, TextStyle::Callout, color::secondary(), this);
    scanned_ = libraryState(
        u"checkmark.circle.fill"_s, color::green(),
        {plainLabel(u"Library Scanned"_s, TextStyle::Title2, color::primary(), this, QFont::DemiBold),
         trackCount_, lastScanned_},
        this);
    status->addWidget(scanned_);
    notScanned_ = libraryState(
        u"exclamationmark.triangle"_s, color::orange(),
        {plainLabel(u"Not Scanned"_s, TextStyle::Title2, color::primary(), this, QFont::DemiBold),
         plainLabel(u"Click Scan to index your library"_s, TextStyle::Title3, color::secondary(), this)},
        this);
    status->addWidget(notScanned_);
    // problem_ sits outside both states, so a scan problem can show beside either state or
    // neither.
    problem_ = plainLabel({}, TextStyle::Callout, color::orange(), this);
    problem_->setWordWrap(true);
    problem_->setAlignment(Qt::AlignCenter);
    status->addWidget(problem_);

    progress_ = new QWidget(this);
    auto* progress = new QVBoxLayout(progress_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(16);
    progressBar_ = new QProgressBar(progress_);
    progressBar_->setMaximumWidth(250);
    progressBar_->setTextVisible(false);
    progress->addWidget(progressBar_, 0, Qt::AlignHCenter);
    progressText_ = plainLabel({}, TextStyle::Title3, color::secondary(), progress_);
    progress->addWidget(progressText_, 0, Qt::AlignHCenter);
    status->addWidget(progress_);

    scan_ = new QPushButton(this);
    scan_->setIcon(spacedSymbol(u"arrow.triangle.2.circlepath"_s, Qt::white));
    scan_->setIconSize(spacedSymbolSize());
    scan_->setFont(textFont(TextStyle::Title3));
    scan_->setAutoDefault(false);
    applyProminent(scan_, color::tint(), ControlSize::Large);
    connect(scan_, &QPushButton::clicked, this, &MusicLibraryPreferences::rescanLibrary);
    status->addWidget(scan_, 0, Qt::AlignHCenter);
    status->addStretch(1);
    columns->addLayout(status, 1);

    // The library's age is shown as time elapsed, kept current while the page is up.
    ageTimer_.setInterval(1000);
    connect(&ageTimer_, &QTimer::timeout, this, &MusicLibraryPreferences::refreshLastScanned);
    // The timer runs for the whole life of the page; refreshLastScanned returns early while there
    // is no library.
    ageTimer_.start();

    // A change of folders affects both columns: the scan button and the not-scanned state depend
    // on whether any folder is configured.
    connect(&preferences_, &UserPreferences::musicDirectoriesChanged, this, [this] {
        refreshFolders();
        refreshStatus();
    });
    connect(&scanner_, &MusicLibraryScanner::isScanningChanged, this,
            &MusicLibraryPreferences::refreshStatus);
    connect(&scanner_, &MusicLibraryScanner::scanProgressChanged, this,
            &MusicLibraryPreferences::refreshStatus);
    connect(&scanner_, &MusicLibraryScanner::cacheChanged, this, &MusicLibraryPreferences::refreshStatus);
    connect(&scanner_, &MusicLibraryScanner::filesFoundChanged, this,
            &MusicLibraryPreferences::refreshStatus);
    connect(&scanner_, &MusicLibraryScanner::scanProblemChanged, this,
            &MusicLibraryPreferences::refreshStatus);
    // Initial fill, before any signal has fired.
    refreshFolders();
    refreshStatus();
}

QList<CompactMusicDirectoryRow*> MusicLibraryPreferences::rows() const {
    QList<CompactMusicDirectoryRow*> found;
    for (int i = 0; i < listRows_->count(); ++i) {
        // The stretch item has no widget, so the cast yields null and the item is passed over.
        if (auto* row = qobject_cast<CompactMusicDirectoryRow*>(listRows_->itemAt(i)->widget()))
            found.append(row);
    }
    return found;
}

void MusicLibraryPreferences::refreshFolders() {
    // Later: the handler that changed the list may be a row's own button.
    for (CompactMusicDirectoryRow* row : rows()) {
        listRows_->removeWidget(row);
        // The row is hidden and detached at once, then deleted once control returns to the event
        // loop.
        row->hide();
        row->deleteLater();
    }
    const QList<QUrl>& directories = preferences_.musicDirectories();
    QWidget* body = listRows_->parentWidget();
    // Row i goes to index i, which stays before the stretch, so rows appear in the preferences'
    // order.
    for (qsizetype i = 0; i < directories.size(); ++i)
        listRows_->insertWidget(static_cast<int>(i),
                                new CompactMusicDirectoryRow(directories.at(i), preferences_, body));
    list_->setVisible(!directories.isEmpty());
    emptyFolders_->setVisible(directories.isEmpty());
}

void MusicLibraryPreferences::refreshStatus() {
    const bool hasFolders = !preferences_.musicDirectories().isEmpty();
    const std::shared_ptr<const MusicLibraryCache>& cache = scanner_.cache();
    // Three states: a cache shows the scanned state; no cache with folders shows the not-scanned
    // prompt; no cache and no folders shows neither.
    scanned_->setVisible(cache != nullptr);
    notScanned_->setVisible(!cache && hasFolders);
    // Without a cache the count text stays as it was, but its label is hidden then.
    if (cache)
        trackCount_->setText(QString::number(cache->totalFiles) + u" tracks found"_s);
    refreshLastScanned();

    const bool scanning = scanner_.isScanning();
    const std::optional<ScanProblem>& problem = scanner_.scanProblem();
    // A problem stays hidden during a scan and shows again once the scan ends, if the scanner
    // still reports it.
    problem_->setVisible(problem && !scanning);
    if (problem)
        problem_->setText(problem->message(style::pathText(problem->folderPath)));
    progress_->setVisible(scanning);
    if (scanning && scanner_.isCollectingFiles()) {
        // Until the walk has counted the files, there is no share to show: the bar is busy and
        // the text counts the files found so far (a slow share takes minutes).
        progressBar_->setRange(0, 0);
        progressText_->setText(MusicLibraryScanner::filesFoundText(scanner_.filesFound()));
    } else if (scanning) {
        const ScanProgress& progress = scanner_.scanProgress();
        // The bar keeps the numbers' proportion when they pass what it can hold.
        const double total = static_cast<double>(progress.totalFiles);
        // Example: 250 of 1000 scanned gives 0.25 × 10,000 = 2,500. More scanned than counted caps
        // at a full bar, and a total of 0 leaves the bar empty.
        progressBar_->setRange(0, 10'000);
        progressBar_->setValue(
            total > 0 ? static_cast<int>(std::min(1.0, progress.filesScanned / total) * 10'000) : 0);
        progressText_->setText(progressText(progress));
    }
    // The scan button hides during a scan and when there is nothing to scan; its text says Re-scan
    // once a library exists.
    scan_->setVisible(!scanning && hasFolders);
    scan_->setText(cache ? u"Re-scan Library"_s : u"Scan Library"_s);
}

void MusicLibraryPreferences::refreshLastScanned() {
    const std::shared_ptr<const MusicLibraryCache>& cache = scanner_.cache();
    // With no library the previous text stays, in a label that is hidden.
    if (!cache)
        return;
    // Example: a scan 90 seconds ago reads "Last scanned 1 minute, 30 seconds".
    lastScanned_->setText(u"Last scanned "_s +
                          elapsedTimeText(cache->lastScanned, QDateTime::currentDateTimeUtc()));
}

QString MusicLibraryPreferences::progressText(const ScanProgress& progress) {
    // Example: 2 of 3 gives 66.67, which %.0f rounds to "2 / 3 (67%)"; with no total the share is
    // 0%.
    const double percentage = progress.totalFiles > 0 ? static_cast<double>(progress.filesScanned) /
                                                            static_cast<double>(progress.totalFiles) * 100.0
                                                      : 0.0;
    return QString::number(progress.filesScanned) + u" / "_s + QString::number(progress.totalFiles) +
           u" ("_s + QString::asprintf("%.0f%%", percentage) + u")"_s;
}

void MusicLibraryPreferences::setShowFilePicker(bool show) {
    // An unchanged value does nothing, so a second click while a picker is open opens no other
    // picker.
    if (show == showFilePicker_)
        return;
    showFilePicker_ = show;
    // Setting false, or having no importer, opens nothing.
    if (!show || !folderImporter_)
        return;
    // Both callbacks may run after the page is gone; the guarded pointer is null then, and they do
    // nothing.
    QPointer<MusicLibraryPreferences> self(this);
    folderImporter_(
        this,
        [self](FolderImportOutcome outcome) {
            if (self)
                self->addFolders(outcome);
        },
        [self] {
            if (self)
                self->showFilePicker_ = false;
        });
}

void MusicLibraryPreferences::addFolders(const FolderImportOutcome& outcome) {
    // A failed choice is passed over without a word.
    const auto* folders = std::get_if<QList<QUrl>>(&outcome);
    if (!folders)
        return;
    // Folders are handed to UserPreferences one at a time, in the order chosen.
    for (const QUrl& folder : *folders)
        preferences_.addDirectory(folder);
}

void MusicLibraryPreferences::rescanLibrary() {
    // One scan of every configured folder, in the list's order, into one library; it runs on
    // by itself and the page follows it through the scanner's state.
    QCoro::Task<void> rescan = scanner_.scanMusicDirectories();
    Q_UNUSED(rescan);
}

} // namespace velmor
