#pragma once

#include "library/SongMatch.h"
#include "workspace/RequestRowHeights.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace velmor {

class EventDetailViewModel;
class RequestWithMatchRow;

// The workspace's request list: one row per match of the view model's queue, in queue
// order, a divider line between two rows. Built lazily: only the rows in or near the
// viewport exist as widgets, the others are an entry each (its match, its expanded state
// and its height), so a queue of hundreds of expanded rows scrolls and updates as fast as a
// short one. A change of the queue touches only the rows whose match changed and moves those
// whose place changed; each row keeps its expanded state for as long as the queue holds its
// match's id.
class RequestQueueWithMatchesView : public QAbstractScrollArea {
    Q_OBJECT

public:
    RequestQueueWithMatchesView(std::shared_ptr<EventDetailViewModel> viewModel,
                                QNetworkAccessManager* network, QWidget* parent = nullptr);
    ~RequestQueueWithMatchesView() override;

    // The matches the list holds, in their order on screen.
    qsizetype count() const { return static_cast<qsizetype>(entries_.size()); }
    const SongMatch& matchAt(qsizetype index) const { return entries_[static_cast<size_t>(index)].match; }
    bool isExpanded(const QString& matchId) const;
    // The rows that exist now (those in or near the viewport), in their order on screen.
    QList<RequestWithMatchRow*> rows() const;
    // The row of a match, scrolled into view first; null when the list holds no such match.
    RequestWithMatchRow* showRow(const QString& matchId);
    // One line between two rows.
    int dividerCount() const { return entries_.empty() ? 0 : static_cast<int>(entries_.size()) - 1; }
    // Where a match's row lies in the list's content (its top, from the content's top).
    int rowTop(const QString& matchId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Entry {
        SongMatch match;
        bool isExpanded = true;
        int height = 0; // of the row itself, without its padding
        int top = 0;    // of its padded slot, in content coordinates
        RequestWithMatchRow* row = nullptr;
    };

    void applyMatches();
    void rowExpandedChanged(RequestWithMatchRow* row, bool expanded);
    // A built row asks for other room than it has: its entry takes the new height.
    void rowResized(RequestWithMatchRow* row);
    // Tops, the content's height and the scroll range, then the rows.
    void relayout();
    // Builds the rows in or near the viewport, drops the others, places them all.
    void placeRows();
    void buildRow(Entry& entry);
    void dropRow(Entry& entry);
    int slotHeight(size_t index) const;
    int contentHeight() const;

    std::shared_ptr<EventDetailViewModel> viewModel_;
    QNetworkAccessManager* network_;
    RequestRowHeights heights_;
    std::vector<Entry> entries_;
    QHash<QString, size_t> indexById_;
};

} // namespace velmor
