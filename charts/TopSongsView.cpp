/*
 * Builds the top-songs screen: a header with the chart's title, three totals and an Export button,
 * a ChartContentView listing the view model's songs as TopSongRow widgets, and an
 * ExportSheetPresenter given the same view model and the services. The Export button only sets
 * showExport on the view model. Each topSongsChanged refreshes the totals and enables Export only
 * when there are songs. Every show that is not spontaneous restarts the view model's listener on
 * the app state's Firestore service.
 */
#include "charts/TopSongsView.h"

#include "appstate/MacAppState.h"
#include "charts/ChartContentView.h"
#include "charts/ChartHeader.h"
#include "charts/ExportSheetPresenter.h"
#include "charts/TopSongRow.h"
#include "charts/TopSongsViewModel.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

TopSongsView::TopSongsView(MacAppState& appState, bool isGlobal, ChartServices services, QWidget* parent)
    : QWidget(parent), appState_(appState), isGlobal_(isGlobal),
      viewModel_(new TopSongsViewModel(isGlobal, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(chartHeaderMargin, chartHeaderMargin, chartHeaderMargin, chartHeaderMargin);
    addChartTitleBlock(
        header, isGlobal_ ? u"Global Charts"_s : u"My Charts"_s, style::systemFont(36, QFont::Bold),
        isGlobal_ ? u"Most requested songs across all events"_s : u"Most requested songs from your events"_s,
        this, &title_, &subtitle_);
    header->addStretch(1);

    totals_ = new QWidget(this);
    auto* totalsRow = new QHBoxLayout(totals_);
    totalsRow->setContentsMargins(chartHeaderMargin, 0, chartHeaderMargin, 0);
    totalsRow->setSpacing(20);
    // The numbers are appended in caption order, so totalNumbers_ holds songs, votes and requests
    // at 0, 1 and 2, the order refreshHeader writes them in.
    for (const QString& caption : {u"Songs"_s, u"Total Votes"_s, u"Requests"_s}) {
        auto* total = new QVBoxLayout;
        total->setSpacing(2);
        QLabel* number = style::plainLabel(QString(), style::TextStyle::Title2, style::color::primary(),
                                           totals_, QFont::Bold);
        total->addWidget(number, 0, Qt::AlignHCenter);
        total->addWidget(
            style::plainLabel(caption, style::TextStyle::Caption, style::color::secondary(), totals_), 0,
            Qt::AlignHCenter);
        totalsRow->addLayout(total);
        totalNumbers_.append(number);
    }
    header->addWidget(totals_, 0, Qt::AlignVCenter);

    export_ =
        new QPushButton(style::spacedSymbol(u"square.and.arrow.up"_s, Qt::white, 15), u"Export"_s, this);
    export_->setIconSize(style::spacedSymbolSize(15));
    export_->setFont(style::textFont(style::TextStyle::Title3));
    style::applyProminent(export_, style::color::tint(), style::ControlSize::Large);
    // The button opens nothing itself; it only sets showExport on the view model.
    connect(export_, &QPushButton::clicked, this, [this] { viewModel_->setShowExport(true); });
    header->addWidget(export_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(style::divider(Qt::Horizontal, this));

    // Only the network pointer is captured for the rows, because services is moved into the
    // presenter below.
    QNetworkAccessManager* network = services.network;
    content_ = new ChartContentView(
        *viewModel_,
        {u"Loading top songs..."_s, isGlobal_
                                        ? u"No requests have been submitted yet"_s
                                        : u"Create events and receive requests to see your top songs"_s},
        [network](int rank, const TopSong& song, QWidget* rowParent) -> ChartSongRow* {
            return new TopSongRow(rank, song, network, rowParent);
        },
        false, this);
    column->addWidget(content_, 1);

    exportSheet_ = new ExportSheetPresenter(this, *viewModel_, isGlobal_, std::move(services));
    connect(viewModel_, &LiveChartViewModel::topSongsChanged, this, &TopSongsView::refreshHeader);
    // Called once here so the header matches the view model's state before its first signal.
    refreshHeader();
}

TopSongsView::~TopSongsView() = default;

void TopSongsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from being minimised is not the screen being shown again.
    if (!event->spontaneous())
        viewModel_->startListening(appState_.firestoreService());
}

void TopSongsView::refreshHeader() {
    // With no songs the totals are hidden, yet their labels still get the numbers.
    const bool hasSongs = !viewModel_->topSongs().isEmpty();
    totals_->setVisible(hasSongs);
    const LiveChartViewModel::Totals totals = viewModel_->totals();
    totalNumbers_[0]->setText(QString::number(totals.songs));
    totalNumbers_[1]->setText(QString::number(totals.votes));
    totalNumbers_[2]->setText(QString::number(totals.requests));
    export_->setEnabled(hasSongs);
}

} // namespace velmor
