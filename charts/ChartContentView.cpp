/*
 * Switches a stacked widget between a loading page, a scrolling inset list of song rows and the
 * empty view, following the view model. Both topSongsChanged and isLoadingChanged call refresh.
 * While the model is loading, refresh shows the loading page; otherwise it rebuilds the rows and
 * picks the list or the empty view. showSongs reuses rows by position: it drops surplus rows from
 * the end, updates the remaining ones in place with setEntry, and asks makeRow_ for any missing
 * ones.
 */
#include "charts/ChartContentView.h"

#include "charts/ChartSongRow.h"
#include "charts/InsetList.h"
#include "charts/LiveChartViewModel.h"
#include "platform/style/Colors.h"
#include "platform/style/ContentUnavailableView.h"
#include "platform/style/LoadingPage.h"
#include "platform/style/Text.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// Rows inside the inset list keep this distance from its rounded edges.
constexpr int rowInset = 12;

} // namespace

ChartContentView::ChartContentView(LiveChartViewModel& model, Texts texts, MakeRow makeRow,
                                   bool alternatingRows, QWidget* parent)
    : QStackedWidget(parent), model_(model), makeRow_(std::move(makeRow)), alternatingRows_(alternatingRows) {
    loading_ = new style::LoadingPage(texts.loading, this);
    addWidget(loading_);

    const InsetList list = insetList(this, QMargins(16, 12, 16, 12));
    list_ = list.area;
    rowsColumn_ = list.rows;
    addWidget(list_);

    empty_ =
        new style::ContentUnavailableView(u"music.note"_s, u"No Songs Yet"_s, texts.emptyDescription, this);
    addWidget(empty_);

    connect(&model_, &LiveChartViewModel::topSongsChanged, this, &ChartContentView::refresh);
    connect(&model_, &LiveChartViewModel::isLoadingChanged, this, &ChartContentView::refresh);
    // The first page is chosen from the model's state now, before any signal arrives.
    refresh();
}

QLabel* ChartContentView::loadingLabel() const {
    return loading_->label();
}

ChartContentView::Shown ChartContentView::shown() const {
    if (currentWidget() == loading_)
        return Shown::loading;
    return currentWidget() == list_ ? Shown::list : Shown::empty;
}

void ChartContentView::refresh() {
    if (model_.isLoading()) {
        setCurrentWidget(loading_);
        return;
    }
    showSongs(model_.topSongs());
    // The cast gives both branches one type; the rows are refreshed even when the list will be
    // hidden.
    setCurrentWidget(model_.topSongs().isEmpty() ? static_cast<QWidget*>(empty_) : list_);
}

void ChartContentView::showSongs(const QList<TopSong>& songs) {
    // For example, with 5 rows and 3 songs, rows 5 and 4 are removed and deleted later rather than
    // at once.
    while (rows_.size() > songs.size()) {
        ChartSongRow* row = rows_.takeLast();
        rowsColumn_->removeWidget(row);
        row->deleteLater();
    }
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const int rank = static_cast<int>(i) + 1;
        if (i < rows_.size()) {
            rows_[i]->setEntry(rank, songs[i]);
            continue;
        }
        // New rows are parented to the widget that owns rowsColumn_, the card panel inside the
        // scroll area.
        ChartSongRow* row = makeRow_(rank, songs[i], rowsColumn_->parentWidget());
        const QMargins margins = row->layout()->contentsMargins();
        // The row keeps its own top and bottom margins; only the left and right margins become
        // rowInset.
        row->layout()->setContentsMargins(rowInset, margins.top(), rowInset, margins.bottom());
        // Striping is set only when a row is created. Row i is reused for song i, so with 0-based
        // i the 2nd, 4th and later even-numbered rows keep the alternate colour.
        if (alternatingRows_ && i % 2 == 1) {
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            palette.setColor(QPalette::Window, style::color::alternateRow());
            row->setPalette(palette);
        }
        rowsColumn_->addWidget(row);
        rows_.append(row);
    }
}

} // namespace velmor
