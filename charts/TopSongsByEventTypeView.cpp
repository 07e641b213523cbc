/*
 * Builds the sheet for one event type's top 100. A header holds the title, the scope subtitle and
 * the Export and Done buttons, followed by a ChartContentView fed by the sheet's own
 * TopSongsByEventTypeViewModel. The view model is a child of the dialog, and listening starts only
 * when the sheet is shown. The Export button only sets the view model's export flag; the
 * ExportSheetPresenter receives the same view model and the services.
 */
#include "charts/TopSongsByEventTypeView.h"

#include "appstate/MacAppState.h"
#include "charts/ChartContentView.h"
#include "charts/ChartHeader.h"
#include "charts/EventTypeTopSongRow.h"
#include "charts/ExportSheetPresenter.h"
#include "charts/TopSongsByEventTypeViewModel.h"
#include "platform/style/Buttons.h"
#include "platform/style/SymbolTextButton.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

TopSongsByEventTypeView::TopSongsByEventTypeView(QString eventType, bool isGlobal, MacAppState& appState,
                                                 ChartServices services, QWidget* parent)
    : QDialog(parent), eventType_(std::move(eventType)), isGlobal_(isGlobal), appState_(appState),
      viewModel_(new TopSongsByEventTypeViewModel(eventType_, isGlobal_, this)) {
    setMinimumSize(800, 600);
    setWindowTitle(eventType_ + u" Top 100"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(chartHeaderMargin, chartHeaderMargin, chartHeaderMargin, chartHeaderMargin);
    header->setSpacing(8);
    addChartTitleBlock(header, eventType_ + u" Top 100"_s,
                       style::textFont(style::TextStyle::Title, QFont::Bold),
                       isGlobal_ ? u"All Events"_s : u"My Events"_s, this, &title_, &subtitle_);
    header->addStretch(1);
    export_ =
        style::symbolTextButton(u"Export"_s, u"square.and.arrow.up"_s, style::ControlSize::Regular, this);
    // Sets only the view model's export flag; the button opens nothing itself.
    connect(export_, &QPushButton::clicked, this, [this] { viewModel_->setShowExport(true); });
    header->addWidget(export_, 0, Qt::AlignVCenter);
    done_ = new QPushButton(u"Done"_s, this);
    style::applyBordered(done_);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done_, 0, Qt::AlignVCenter);
    auto* doneShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    connect(doneShortcut, &QShortcut::activated, this, &QDialog::accept);
    column->addLayout(header);
    column->addWidget(style::divider(Qt::Horizontal, this));

    QNetworkAccessManager* network = services.network;
    // Every row the content view creates is an EventTypeTopSongRow sharing one network manager.
    // The pointer is copied out first because services is moved into the export presenter below.
    content_ = new ChartContentView(
        *viewModel_, {u"Loading songs..."_s, emptyDescription(eventType_, isGlobal_)},
        [network](int rank, const TopSong& song, QWidget* rowParent) -> ChartSongRow* {
            return new EventTypeTopSongRow(rank, song, network, rowParent);
        },
        true, this);
    column->addWidget(content_, 1);

    exportSheet_ = new ExportSheetPresenter(this, *viewModel_, isGlobal_, std::move(services));
    // Export stays disabled while the chart is empty. This is checked once now and again at every
    // delivery.
    auto refreshExport = [this] { export_->setEnabled(!viewModel_->topSongs().isEmpty()); };
    connect(viewModel_, &LiveChartViewModel::topSongsChanged, this, refreshExport);
    refreshExport();
}

TopSongsByEventTypeView::~TopSongsByEventTypeView() = default;

QString TopSongsByEventTypeView::emptyDescription(const QString& eventType, bool isGlobal) {
    if (isGlobal)
        return u"No "_s + eventType.toLower() + u" events have song requests yet"_s;
    return u"Tag your events as '"_s + eventType + u"' to see their top songs here"_s;
}

void TopSongsByEventTypeView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a window is restored.
    // Only a show requested by the application starts the listener; startListening cancels any
    // listener already running.
    if (!event->spontaneous())
        viewModel_->startListening(appState_.firestoreService());
}

} // namespace velmor
