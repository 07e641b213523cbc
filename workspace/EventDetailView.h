#pragma once

#include "backend/Event.h"
#include "workspace/EventDetailViewEnvironment.h"

#include <QWidget>
#include <memory>

class QStackedLayout;

namespace velmor {

class EventDetailViewModel;
class EventHeaderView;
class MatchingBanner;
class RequestQueueWithMatchesView;
namespace style {
class Banner;
class ContentUnavailableView;
class LoadingPage;
} // namespace style

// The live screen of one event: its header, a divider, a strip saying so while the music
// library could not be read, a strip saying so while the database refuses to keep the rows
// live, and the request area ("Loading requests…" until the event's first list arrives, or a
// word that it could not be loaded yet while the database is out of reach or refuses it;
// then the empty state while the event has no requests, else the request list with the
// matching banner over its top while matching runs). Owns the event's view model: listening starts when
// the screen is shown and stops when it is hidden or destroyed.
class EventDetailView : public QWidget {
    Q_OBJECT

public:
    EventDetailView(Event event, std::shared_ptr<EventDetailViewModel> viewModel,
                    EventDetailViewEnvironment environment, QWidget* parent = nullptr);
    ~EventDetailView() override;

    const Event& event() const { return event_; }
    const std::shared_ptr<EventDetailViewModel>& viewModel() const { return viewModel_; }

    EventHeaderView* header() const { return header_; }
    style::ContentUnavailableView* emptyState() const { return emptyState_; }
    // Shown instead of the empty state while no list has arrived and the database is out of reach.
    style::ContentUnavailableView* notLoadedState() const { return notLoadedState_; }
    // Shown instead while no list has arrived and the database refuses the listen.
    style::ContentUnavailableView* refusedState() const { return refusedState_; }
    RequestQueueWithMatchesView* requestList() const { return list_; }
    MatchingBanner* matchingBanner() const { return banner_; }
    // Shown while the library's cache file could not be read and a scan is needed.
    style::Banner* libraryBanner() const { return libraryBanner_; }
    // Shown over the rows while the database refuses the listen of the requests.
    style::Banner* requestsBanner() const { return requestsBanner_; }
    // What the request area shows now.
    bool isShowingEmptyState() const;
    bool isShowingNotLoaded() const;
    bool isShowingLoading() const;
    style::LoadingPage* loadingState() const { return loadingPage_; }
    bool isShowingBanner() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshArea();
    void refreshLibraryBanner();
    void placeBanner();

    Event event_;
    std::shared_ptr<EventDetailViewModel> viewModel_;
    EventDetailViewEnvironment environment_;
    EventHeaderView* header_;
    QStackedLayout* area_;
    style::LoadingPage* loadingPage_;
    QWidget* emptyPage_;
    style::ContentUnavailableView* emptyState_;
    QWidget* notLoadedPage_;
    style::ContentUnavailableView* notLoadedState_;
    QWidget* refusedPage_;
    style::ContentUnavailableView* refusedState_;
    QWidget* listPage_;
    RequestQueueWithMatchesView* list_;
    MatchingBanner* banner_;
    style::Banner* libraryBanner_;
    style::Banner* requestsBanner_;
};

} // namespace velmor
