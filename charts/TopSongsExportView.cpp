/*
 * Builds the export dialog and keeps it in step with its TopSongsExportViewModel. The header holds
 * the selection count and a Select All toggle. A stack switches between a loading page and a
 * scrolling list of match rows, and the footer holds the format picker, Cancel and Export.
 * Controls only call the view model; the view listens to its change signals and redraws through
 * the refresh methods. Matching starts at the first requested show, rows are reused by position as
 * the list changes, and at most one result alert is open at a time.
 */
#include "charts/TopSongsExportView.h"

#include "charts/InsetList.h"
#include "charts/TopSongMatchRow.h"
#include "charts/TopSongsExportViewModel.h"
#include "platform/style/AlertMessage.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Spinner.h"
#include "platform/style/StyleSheets.h"
#include "platform/style/Text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Padding of the header and the footer.
constexpr int margin = 16;

// The page shown while songs are matched: a spinner and two captions, centred between stretches.
QWidget* loadingPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch(1);
    auto* spinner = new style::Spinner(24, page);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addWidget(style::plainLabel(u"Matching songs to your library..."_s, style::TextStyle::Caption,
                                        style::color::secondary(), page),
                      0, Qt::AlignHCenter);
    column->addWidget(style::plainLabel(u"This could take a few minutes"_s, style::TextStyle::Caption2,
                                        style::color::secondary(), page),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// One side of the segmented format picker.
QPushButton* segment(const QString& text, QWidget* parent) {
    // A checkable button styled as one side of the picker. autoDefault is off so that Return does
    // not press it.
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style::formatSegmentSheet());
    return button;
}

} // namespace

TopSongsExportView::TopSongsExportView(QList<TopSong> topSongs, bool isGlobal, ChartServices services,
                                       QWidget* parent)
    : QDialog(parent), topSongs_(std::move(topSongs)), isGlobal_(isGlobal),
      viewModel_(new TopSongsExportViewModel(topSongs_, services.scanner, services.savePanel, this)) {
    setFixedSize(700, 600);
    setWindowTitle(u"Export"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(margin, margin, margin, margin);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    // For example "Export Global Top 100" or "Export My Top 100".
    title_ = style::plainLabel(u"Export "_s + (isGlobal_ ? u"Global"_s : u"My"_s) + u" Top 100"_s,
                               style::TextStyle::Title2, style::color::primary(), this, QFont::Bold);
    count_ = style::plainLabel(QString(), style::TextStyle::Caption, style::color::secondary(), this);
    titles->addWidget(title_);
    titles->addWidget(count_);
    header->addLayout(titles);
    header->addStretch(1);
    // No button takes plain Return (it would toggle every tick): Ctrl+Return exports.
    selectAll_ = new QPushButton(this);
    selectAll_->setAutoDefault(false);
    style::applyBordered(selectAll_);
    connect(selectAll_, &QPushButton::clicked, this, [this] { viewModel_->toggleSelectAll(); });
    header->addWidget(selectAll_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(style::divider(Qt::Horizontal, this));

    content_ = new QStackedWidget(this);
    loading_ = loadingPage(content_);
    // The loading page is added first and the list second, so they sit at indexes 0 and 1, which
    // refreshMatches relies on.
    content_->addWidget(loading_);
    const InsetList list = insetList(content_, QMargins(12, 10, 12, 10));
    rowsColumn_ = list.rows;
    content_->addWidget(list.area);
    column->addWidget(content_, 1);
    column->addWidget(style::divider(Qt::Horizontal, this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(margin, margin, margin, margin);
    auto* picker = new QWidget(this);
    picker->setFixedWidth(250);
    picker->setAccessibleName(u"Format"_s);
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(1);
    auto* group = new QButtonGroup(picker);
    group->setExclusive(true);
    // The order here fixes the button indexes: 0 is M3U8 and 1 is CSV, as refreshFormat and
    // formatButton assume.
    const std::pair<QString, ExportFormat> choices[] = {{u"M3U8 Playlist"_s, ExportFormat::m3u8},
                                                        {u"CSV"_s, ExportFormat::csv}};
    for (const auto& [text, format] : choices) {
        QPushButton* button = segment(text, picker);
        group->addButton(button);
        segments->addWidget(button, 1);
        formatButtons_.append(button);
        connect(button, &QPushButton::clicked, this,
                [this, format = format] { viewModel_->setSelectedFormat(format); });
    }
    footer->addWidget(style::plainLabel(u"Format"_s, style::TextStyle::Body, style::color::primary(), this));
    footer->addSpacing(8);
    footer->addWidget(picker);
    footer->addStretch(1);
    cancel_ = new QPushButton(u"Cancel"_s, this);
    cancel_->setAutoDefault(false);
    style::applyBordered(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel_);
    footer->addSpacing(8);
    export_ = new QPushButton(u"Export"_s, this);
    export_->setAutoDefault(false);
    style::applyProminent(export_);
    connect(export_, &QPushButton::clicked, this, [this] { viewModel_->chooseDestination(); });
    footer->addWidget(export_);
    column->addLayout(footer);

    auto* cancelShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    connect(cancelShortcut, &QShortcut::activated, this, &QDialog::reject);
    // Ctrl with either the main Return key or the keypad Enter exports. The shortcut goes through
    // the button, so it does what a click does, and only while Export is enabled.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* exportShortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(exportShortcut, &QShortcut::activated, this, [this] {
            if (export_->isEnabled())
                export_->click();
        });
    }

    // refreshCounts runs only from refreshMatches, so the count text, the Select All label and the
    // Export state follow these two signals.
    connect(viewModel_, &TopSongsExportViewModel::songMatchesChanged, this,
            &TopSongsExportView::refreshMatches);
    connect(viewModel_, &TopSongsExportViewModel::isLoadingMatchesChanged, this,
            &TopSongsExportView::refreshMatches);
    connect(viewModel_, &TopSongsExportViewModel::selectedFormatChanged, this,
            &TopSongsExportView::refreshFormat);
    connect(viewModel_, &TopSongsExportViewModel::showExportSuccessChanged, this,
            &TopSongsExportView::refreshAlerts);
    connect(viewModel_, &TopSongsExportViewModel::showExportErrorChanged, this,
            &TopSongsExportView::refreshAlerts);
    // The first fill, before any signal arrives. It shows the page that matches the view model's
    // loading state and checks the current format.
    refreshMatches();
    refreshFormat();
}

TopSongsExportView::~TopSongsExportView() = default;

QAbstractButton* TopSongsExportView::formatButton(int index) const {
    // value returns null for an index other than 0 or 1, instead of asserting.
    return formatButtons_.value(index);
}

bool TopSongsExportView::showsLoading() const {
    return content_->currentWidget() == loading_;
}

void TopSongsExportView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first non-spontaneous show starts matching. Showing the dialog again, or a
    // window-system show, does not restart it.
    if (event->spontaneous() || matchingStarted_)
        return;
    matchingStarted_ = true;
    // Runs on by itself; the view model publishes the list when it is complete.
    viewModel_->loadMatches();
}

void TopSongsExportView::refreshMatches() {
    // Index 0 is the loading page and 1 is the list.
    content_->setCurrentIndex(viewModel_->isLoadingMatches() ? 0 : 1);
    const QList<TopSongMatch>& matches = viewModel_->songMatches();
    // When the list shrinks, rows past its end are removed from the end. Each is hidden now and
    // deleted once control returns to the event loop.
    while (rows_.size() > matches.size()) {
        TopSongMatchRow* row = rows_.takeLast();
        rowsColumn_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Rows are kept by position. An existing row gets the match at its index through setMatch,
    // which rebuilds its candidate lines only when they changed, and only new positions get a new
    // row. Going from 3 matches to 5 updates rows 0 to 2 and adds rows 3 and 4.
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->setMatch(matches[i]);
            continue;
        }
        // Each row is parented to the widget that holds rowsColumn_, the list's content widget.
        auto* row = new TopSongMatchRow(i, matches[i], *viewModel_, rowsColumn_->parentWidget());
        rowsColumn_->addWidget(row);
        rows_.append(row);
    }
    refreshCounts();
}

void TopSongsExportView::refreshCounts() {
    // For example "3 of 100 songs selected".
    count_->setText(QString::number(viewModel_->selectedCount()) + u" of "_s +
                    QString::number(viewModel_->songMatches().size()) + u" songs selected"_s);
    selectAll_->setText(viewModel_->allSelected() ? u"Deselect All"_s : u"Select All"_s);
    // Export needs at least one selected song.
    export_->setEnabled(viewModel_->selectedCount() > 0);
}

void TopSongsExportView::refreshFormat() {
    // Any format other than CSV checks the M3U8 button, and the exclusive group unchecks the other
    // button.
    formatButtons_.at(viewModel_->selectedFormat() == ExportFormat::csv ? 1 : 0)->setChecked(true);
}

void TopSongsExportView::refreshAlerts() {
    const bool success = viewModel_->showExportSuccess();
    const bool failure = viewModel_->showExportError();
    // With both flags down, an alert that is still open is closed.
    if (!success && !failure) {
        if (alert_)
            alert_->close();
        return;
    }
    // A flag raised while an alert is already open adds no second alert.
    if (alert_)
        return;
    auto* alert = new QMessageBox(success ? QMessageBox::Information : QMessageBox::Warning,
                                  success ? u"Export Complete"_s : u"Export Error"_s,
                                  success ? u"Export Complete"_s : u"Export Error"_s, QMessageBox::Ok, this);
    // Plain text keeps an error message from being read as rich-text markup.
    alert->setTextFormat(Qt::PlainText);
    style::setAlertMessage(*alert,
                           success ? u"Playlist exported successfully!"_s : viewModel_->exportErrorMessage());
    // The box deletes itself when closed. The finished handler clears alert_ first, so it is not
    // left pointing at the deleted box.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The alert blocks only the export dialog, and open() returns at once without running an event
    // loop of its own.
    alert->setWindowModality(Qt::WindowModal);
    // success is captured when the alert is made, so the handler lowers the flag this alert was
    // opened for.
    connect(alert, &QMessageBox::finished, this, [this, success] {
        alert_ = nullptr;
        if (success) {
            viewModel_->setShowExportSuccess(false);
            // "OK" on success closes the export sheet too.
            accept();
        } else {
            // On an error only the flag is lowered, and the export dialog stays open for another
            // try.
            viewModel_->setShowExportError(false);
        }
    });
    alert_ = alert;
    alert->open();
}

} // namespace velmor
