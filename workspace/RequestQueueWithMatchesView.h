#pragma once

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <memory>

class QNetworkAccessManager;
class QVBoxLayout;

namespace velmor {

class EventDetailViewModel;
class RequestWithMatchRow;

// The workspace's request list: one row per match of the view model's queue, in queue
// order, a divider between two rows. Rows are kept by match id, so each keeps its own
// expanded state while the queue changes around it.
class RequestQueueWithMatchesView : public QScrollArea {
    Q_OBJECT

public:
    RequestQueueWithMatchesView(std::shared_ptr<EventDetailViewModel> viewModel,
                                QNetworkAccessManager* network, QWidget* parent = nullptr);

    // The rows in their order on screen.
    QList<RequestWithMatchRow*> rows() const { return order_; }
    int dividerCount() const;

private:
    void refresh();

    std::shared_ptr<EventDetailViewModel> viewModel_;
    QNetworkAccessManager* network_;
    QWidget* content_;
    QVBoxLayout* column_;
    QHash<QString, RequestWithMatchRow*> rowsById_;
    QList<RequestWithMatchRow*> order_;
    QList<QWidget*> dividers_;
};

} // namespace velmor
