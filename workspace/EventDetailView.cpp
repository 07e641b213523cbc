/*
 * Builds one event's screen: a header, two warning banners and a stacked request area with
 * loading, empty, not-loaded, refused and list pages. refreshArea recomputes the shown page on
 * each of the view model's change signals, and refreshLibraryBanner follows the scanner. The
 * matching banner floats over the list page. It is placed by hand on each refresh and on each
 * resize, which the event filter catches. Show and hide events start and stop the view model's
 * listening, and the destructor stops it too.
 */
#include "workspace/EventDetailView.h"

#include "library/MusicLibraryScanner.h"
#include "platform/style/Banner.h"
#include "platform/style/Colors.h"
#include "platform/style/ContentUnavailableView.h"
#include "platform/style/LoadingPage.h"
#include "platform/style/Text.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/EventHeaderView.h"
#include "workspace/MatchingBanner.h"
#include "workspace/RequestQueueWithMatchesView.h"

#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A page of the request area that holds only a content-unavailable view; the view, whose
// parent is the page.
style::ContentUnavailableView* unavailablePage(const QString& symbol, const QString& title,
                                               const QString& description, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    auto* state = new style::ContentUnavailableView(symbol, title, description, page);
    // The description is one sentence: on one line it is never cut off by a wrapped
    // label's height guess.
    for (QLabel* label : state->findChildren<QLabel*>()) {
        // Only the wrapped label whose text equals the description is changed; the title keeps its
        // own settings.
        if (label->wordWrap() && label->text() == state->description()) {
            label->setWordWrap(false);
            // Any width limit is lifted, so the one-line description can take the page's full
            // width.
            label->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
    column->addWidget(state, 1);
    // The state has stretch 1 and this item 0, so the state takes the spare height.
    column->addStretch(0);
    // The page is returned only through the state's parent, which callers read with
    // parentWidget().
    return state;
}

} // namespace

EventDetailView::EventDetailView(Event event, std::shared_ptr<EventDetailViewModel> viewModel,
                                 EventDetailViewEnvironment environment, QWidget* parent)
    : QWidget(parent), event_(std::move(event)), viewModel_(std::move(viewModel)),
      environment_(std::move(environment)) {
    setObjectName(u"eventDetailView"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header gets environment_, because the environment parameter has already been moved into
    // it.
    header_ = new EventHeaderView(event_, viewModel_, environment_, this);
    column->addWidget(header_);
    column->addWidget(style::divider(Qt::Horizontal, this));
    libraryBanner_ =
        new style::Banner(u"exclamationmark.triangle"_s, style::color::orange(), QString(), this);
    libraryBanner_->setObjectName(u"libraryBanner"_s);
    column->addWidget(libraryBanner_);
    requestsBanner_ = new style::Banner(u"exclamationmark.triangle"_s, style::color::orange(),
                                        u"The requests cannot be loaded right now. Trying again…"_s, this);
    requestsBanner_->setObjectName(u"requestsBanner"_s);
    column->addWidget(requestsBanner_);

    auto* areaHolder = new QWidget(this);
    area_ = new QStackedLayout(areaHolder);
    area_->setContentsMargins(0, 0, 0, 0);

    // Until the event's first list arrives the area claims nothing about its requests but
    // that they are on their way.
    loadingPage_ = new style::LoadingPage(u"Loading requests…"_s, areaHolder);
    // Added first, this page is the one the stack shows until refreshArea chooses.
    area_->addWidget(loadingPage_);
    emptyState_ = unavailablePage(
        u"music.note"_s, u"No Requests Yet"_s,
        u"Share your event code '"_s + event_.id + u"' for guests to submit song requests"_s, areaHolder);
    emptyPage_ = emptyState_->parentWidget();
    area_->addWidget(emptyPage_);
    notLoadedState_ = unavailablePage(u"wifi.slash"_s, u"Requests Not Loaded Yet"_s,
                                      u"The event database cannot be reached; the requests appear once "
                                      "the connection is back."_s,
                                      areaHolder);
    notLoadedPage_ = notLoadedState_->parentWidget();
    area_->addWidget(notLoadedPage_);
    refusedState_ = unavailablePage(u"exclamationmark.triangle"_s, u"Requests Not Loaded Yet"_s,
                                    u"The event database refused to send them. Trying again…"_s, areaHolder);
    refusedPage_ = refusedState_->parentWidget();
    area_->addWidget(refusedPage_);

    listPage_ = new QWidget(areaHolder);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    list_ = new RequestQueueWithMatchesView(viewModel_, environment_.network, listPage_);
    listColumn->addWidget(list_);
    // The banner is a child of the list page but not in its layout, so it lies over the list. The
    // filter installed below re-centres it when the page is resized.
    banner_ = new MatchingBanner(listPage_);
    banner_->hide();
    listPage_->installEventFilter(this);
    area_->addWidget(listPage_);
    column->addWidget(areaHolder, 1);

    // Every signal that bears on the area runs the same refreshArea, which recomputes the whole
    // state rather than applying each change.
    connect(viewModel_.get(), &EventDetailViewModel::requestsChanged, this, &EventDetailView::refreshArea);
    connect(viewModel_.get(), &EventDetailViewModel::isMatchingChanged, this, &EventDetailView::refreshArea);
    connect(viewModel_.get(), &EventDetailViewModel::matchingProgressChanged, this,
            &EventDetailView::refreshArea);
    connect(viewModel_.get(), &EventDetailViewModel::hasReceivedRequestsChanged, this,
            &EventDetailView::refreshArea);
    connect(viewModel_.get(), &EventDetailViewModel::isDatabaseOfflineChanged, this,
            &EventDetailView::refreshArea);
    connect(viewModel_.get(), &EventDetailViewModel::requestsLoadFailedChanged, this,
            &EventDetailView::refreshArea);
    MusicLibraryScanner* scanner = &viewModel_->scanner();
    connect(scanner, &MusicLibraryScanner::cacheUnreadableChanged, this,
            &EventDetailView::refreshLibraryBanner);
    connect(scanner, &MusicLibraryScanner::isScanningChanged, this, &EventDetailView::refreshLibraryBanner);
    // Both refreshes run once now, so the first state is right before any signal fires.
    refreshArea();
    refreshLibraryBanner();
}

EventDetailView::~EventDetailView() {
    // Listening stops with the screen even when no hide event came first.
    viewModel_->stopListening();
}

bool EventDetailView::isShowingEmptyState() const {
    return area_->currentWidget() == emptyPage_;
}

bool EventDetailView::isShowingNotLoaded() const {
    // Out of reach and refused are two causes of one state: no list loaded yet.
    return area_->currentWidget() == notLoadedPage_ || area_->currentWidget() == refusedPage_;
}

bool EventDetailView::isShowingLoading() const {
    return area_->currentWidget() == loadingPage_;
}

bool EventDetailView::isShowingBanner() const {
    // The banner lives on the list page, so it counts only while that page is current.
    return area_->currentWidget() == listPage_ && !banner_->isHidden();
}

void EventDetailView::refreshArea() {
    // With no list yet: refused if the load failed, else not-loaded while offline, else loading.
    // After a list: the requests strip while failing, the empty page for no requests, else the
    // list. For example, no list, not failed and offline shows notLoadedPage_.
    const bool failed = viewModel_->requestsLoadFailed();
    if (!viewModel_->hasReceivedRequests()) {
        // Before any list there are no rows to mark as stale, so the page itself carries the
        // message.
        requestsBanner_->hide();
        if (failed)
            area_->setCurrentWidget(refusedPage_);
        else
            area_->setCurrentWidget(viewModel_->isDatabaseOffline() ? notLoadedPage_ : loadingPage_);
        banner_->hide();
        return;
    }
    // The rows stay as the database last brought them, with the word that they are not live.
    requestsBanner_->setVisible(failed);
    if (viewModel_->requests().isEmpty()) {
        area_->setCurrentWidget(emptyPage_);
        banner_->hide();
        return;
    }
    area_->setCurrentWidget(listPage_);
    if (viewModel_->isMatching()) {
        const MatchingProgress progress = viewModel_->matchingProgress();
        banner_->setProgress(progress.current, progress.total);
        banner_->show();
        // raise keeps the banner above the list, which shares its parent.
        banner_->raise();
        // Placed now as well as on resize, since new progress numbers can change its width.
        placeBanner();
    } else {
        banner_->hide();
    }
}

void EventDetailView::refreshLibraryBanner() {
    const MusicLibraryScanner& scanner = viewModel_->scanner();
    // The message is set even while hidden, so it is current when the banner appears.
    libraryBanner_->setVisible(scanner.cacheUnreadable());
    libraryBanner_->setMessage(scanner.isScanning()
                                   ? u"The music library could not be read and is being rescanned."_s
                                   : u"The music library could not be read. Rescan your music folder."_s);
}

void EventDetailView::placeBanner() {
    banner_->adjustSize();
    const QSize size = banner_->sizeHint();
    // Centred, 8 pixels from the top: a 600-wide page and a 200-wide banner give x = 200.
    banner_->setGeometry((listPage_->width() - size.width()) / 2, 8, size.width(), size.height());
}

bool EventDetailView::eventFilter(QObject* watched, QEvent* event) {
    // The resize still goes on to the default handler after the banner is placed.
    if (watched == listPage_ && event->type() == QEvent::Resize)
        placeBanner();
    return QWidget::eventFilter(watched, event);
}

// The isListening check keeps a second show without a hide from starting a second listener.
void EventDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // One listener per shown screen: a removal from view cleared the last one.
    if (!viewModel_->isListening())
        viewModel_->startListening();
}

// Spontaneous hides come from the window system; only hides the application makes stop listening.
void EventDetailView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window is no removal from view; the screen goes on listening then.
    if (!event->spontaneous())
        viewModel_->stopListening();
}

} // namespace velmor
