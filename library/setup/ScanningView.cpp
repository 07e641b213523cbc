/*
 * Shows a running scan. The constructor builds a centred column with titles, a thin progress bar,
 * a count and percent row, and a one-line current-file label, then connects the scanner's signals
 * to refresh. refresh reads the scanner's state each time and keeps no progress of its own. While
 * files are still being collected it shows a busy bar and the number found so far; afterwards it
 * shows scanned out of total.
 */
#include "library/setup/ScanningView.h"

#include "library/MusicLibraryScanner.h"
#include "library/ScanProgress.h"
#include "library/setup/SetupLayout.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/PathText.h"
#include "platform/style/PlainToolTip.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

using setup::centred;
using setup::centredColumn;

// Example: 120 scanned of 4000 gives "120 of 4000 files".
QString scanCountText(const ScanProgress& progress) {
    return QString::number(progress.filesScanned) + u" of "_s + QString::number(progress.totalFiles) +
           u" files"_s;
}

QString scanPercentText(const ScanProgress& progress) {
    // A zero total gives "0%" instead of dividing by zero. %.0f rounds, so 2 of 3 gives "67%".
    const double percent = progress.totalFiles > 0 ? static_cast<double>(progress.filesScanned) /
                                                         static_cast<double>(progress.totalFiles) * 100.0
                                                   : 0.0;
    return QString::asprintf("%.0f%%", percent);
}

ScanningView::ScanningView(MusicLibraryScanner& scanner, QWidget* parent)
    : QWidget(parent), scanner_(scanner) {
    using namespace style;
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
    bar_->setStyleSheet(progressBarSheet(color::tint()));
    progress->addWidget(bar_, 0, Qt::AlignHCenter);
    auto* countRow = new QWidget(this);
    countRow->setFixedWidth(400);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    count_ = plainLabel(QString(), TextStyle::Headline, color::primary(), countRow);
    // The percent is drawn in the tint lightened to 130%, to set it apart from the count.
    percent_ = plainLabel(QString(), TextStyle::Headline, color::tint().lighter(130), countRow);
    countLayout->addWidget(count_);
    countLayout->addStretch(1);
    countLayout->addWidget(percent_);
    progress->addWidget(countRow, 0, Qt::AlignHCenter);
    // One line: a long name is shortened in its middle rather than wrapped.
    currentFile_ =
        elidedLabel(QString(), TextStyle::Caption, color::secondary(), this, std::nullopt, Qt::ElideMiddle);
    currentFile_->setFixedWidth(400);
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

    connect(&scanner_, &MusicLibraryScanner::scanProgressChanged, this, &ScanningView::refresh);
    connect(&scanner_, &MusicLibraryScanner::filesFoundChanged, this, &ScanningView::refresh);
    // This first call fills the labels before any signal arrives.
    refresh();
}

void ScanningView::refresh() {
    const ScanProgress& progress = scanner_.scanProgress();
    if (scanner_.isScanning() && scanner_.isCollectingFiles()) {
        // Until the folder is walked there is no total: a busy bar and the files found so far.
        bar_->setRange(0, 0);
        count_->setText(MusicLibraryScanner::filesFoundText(scanner_.filesFound()));
        percent_->clear();
    } else {
        // The bar's range is an int; scale large libraries down rather than overflow.
        const qint64 total = progress.totalFiles;
        // Example: a total of 2,500,000 gives a scale of 3 and a maximum of 833,333, and 1,200,000
        // scanned shows as 400,000. A total of 1,000,000 keeps scale 1, and a total of 0 gives a
        // maximum of 1 with value 0.
        const qint64 scale = total > 1'000'000 ? total / 1'000'000 + 1 : 1;
        bar_->setRange(0, static_cast<int>(qMax<qint64>(1, total / scale)));
        // Clamping to the total keeps the value from passing the bar's maximum.
        bar_->setValue(static_cast<int>(qMin(progress.filesScanned, total) / scale));
        count_->setText(scanCountText(progress));
        percent_->setText(scanPercentText(progress));
    }
    currentFile_->setText(progress.currentFile);
    // The label may be shortened in its middle, so the tooltip carries the whole path.
    currentFile_->setToolTip(style::plainToolTip(style::pathText(progress.currentFile)));
    // With no current file the line is hidden rather than left blank.
    currentFile_->setVisible(!progress.currentFile.isEmpty());
}

} // namespace velmor
