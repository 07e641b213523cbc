/*
 * Shows the event's matches as a scrolling list that builds row widgets only near the visible
 * area. Each entry keeps a match, its expanded flag, a height and a top. Heights come from the
 * heights_ estimator until a row is built, then from the row's size hint. applyMatches follows the
 * view model's songMatchesChanged; relayout turns heights into tops and the scroll range;
 * placeRows builds, moves and drops rows; and paintEvent draws the dividers between them.
 */
#include "workspace/RequestQueueWithMatchesView.h"

#include "platform/style/Text.h"
#include "workspace/EventDetailViewModel.h"
#include "workspace/RequestWithMatchRow.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace velmor {

namespace {

// The list's padding above and below, a row's padding around it, and the divider line.
constexpr int listPadding = 8;
constexpr int rowPaddingX = 12;
constexpr int rowPaddingY = 6;
constexpr int dividerHeight = 1;

} // namespace

RequestQueueWithMatchesView::RequestQueueWithMatchesView(std::shared_ptr<EventDetailViewModel> viewModel,
                                                         QNetworkAccessManager* network, QWidget* parent)
    : QAbstractScrollArea(parent), viewModel_(std::move(viewModel)), network_(network), heights_(viewModel_) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    connect(viewModel_.get(), &EventDetailViewModel::songMatchesChanged, this,
            &RequestQueueWithMatchesView::applyMatches);
    // Applied once at construction, so the list shows the queue already present before any change
    // signal arrives.
    applyMatches();
}

RequestQueueWithMatchesView::~RequestQueueWithMatchesView() = default;

bool RequestQueueWithMatchesView::isExpanded(const QString& matchId) const {
    const auto it = indexById_.constFind(matchId);
    // An id that is not in the queue reads as not expanded.
    return it != indexById_.constEnd() && entries_[*it].isExpanded;
}

QList<RequestWithMatchRow*> RequestQueueWithMatchesView::rows() const {
    QList<RequestWithMatchRow*> built;
    for (const Entry& entry : entries_) {
        if (entry.row)
            built.append(entry.row);
    }
    return built;
}

int RequestQueueWithMatchesView::rowTop(const QString& matchId) const {
    const auto it = indexById_.constFind(matchId);
    // Returned in content coordinates, not scrolled: the entry's top plus the row padding, or -1
    // for an unknown id.
    return it == indexById_.constEnd() ? -1 : entries_[*it].top + rowPaddingY;
}

RequestWithMatchRow* RequestQueueWithMatchesView::showRow(const QString& matchId) {
    const auto it = indexById_.constFind(matchId);
    if (it == indexById_.constEnd())
        return nullptr;
    const Entry& entry = entries_[*it];
    QScrollBar* bar = verticalScrollBar();
    const int bottom = entry.top + slotHeight(*it);
    // Scrolls only as far as needed. A slot above the view is aligned to its top; one below gets
    // its bottom at the viewport's bottom, but never past its top. With a viewport 500 high at 0
    // and a slot from 600 to 653, the value becomes 153.
    if (entry.top < bar->value())
        bar->setValue(entry.top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(std::min(entry.top, bottom - viewport()->height()));
    // Placing rows after the scroll builds the row if it was far away, so the returned pointer is
    // a built row even when the scroll bar did not move.
    placeRows();
    return entries_[*it].row;
}

// ---- Following the queue ---------------------------------------------------------------

void RequestQueueWithMatchesView::applyMatches() {
    const QList<SongMatch>& matches = viewModel_->songMatches();
    std::vector<Entry> next;
    next.reserve(static_cast<size_t>(matches.size()));
    QHash<QString, size_t> nextIndex;
    nextIndex.reserve(matches.size());
    for (const SongMatch& match : matches) {
        // A repeated id keeps the first match's position and ignores the later ones.
        if (nextIndex.contains(match.id))
            continue; // one row per id
        const size_t index = next.size();
        nextIndex.insert(match.id, index);
        const auto old = indexById_.constFind(match.id);
        if (old == indexById_.constEnd()) {
            // A match new to the queue starts expanded, with an estimated height until its row is
            // built.
            next.push_back(Entry{match, true, heights_.heightOf(match, true, viewport()), 0, nullptr});
            continue;
        }
        Entry entry = std::move(entries_[*old]);
        // Moving a raw pointer copies it, so the old entry's row is cleared here. Otherwise the
        // dropRow loop below would delete the row now held by the new entry.
        entries_[*old].row = nullptr; // taken along
        const bool moved = *old != index;
        // A changed match with a built row is updated in place and measured; without a row, its
        // height is estimated again for its current expanded state.
        if (!(entry.match == match)) {
            entry.match = match;
            if (entry.row) {
                entry.row->setMatch(match);
                entry.height = entry.row->sizeHint().height();
            } else {
                entry.height = heights_.heightOf(match, entry.isExpanded, viewport());
            }
        } else if (moved && entry.row) {
            entry.row->refreshPosition();
        }
        next.push_back(std::move(entry));
    }
    // Rows of matches that left the queue go; what the others are stays as it is.
    for (Entry& entry : entries_)
        dropRow(entry);
    entries_ = std::move(next);
    indexById_ = std::move(nextIndex);
    relayout();
}

void RequestQueueWithMatchesView::rowExpandedChanged(RequestWithMatchRow* row, bool expanded) {
    const auto it = indexById_.constFind(row->match().id);
    // Signals from a row that is no longer the entry's row, such as one dropped and awaiting
    // deletion, are ignored.
    if (it == indexById_.constEnd() || entries_[*it].row != row)
        return;
    Entry& entry = entries_[*it];
    entry.isExpanded = expanded;
    entry.height = row->sizeHint().height();
    relayout();
}

void RequestQueueWithMatchesView::rowResized(RequestWithMatchRow* row) {
    const auto it = indexById_.constFind(row->match().id);
    if (it == indexById_.constEnd() || entries_[*it].row != row)
        return;
    const int height = row->sizeHint().height();
    // Equal heights return early, so a layout request that changes nothing does not trigger a
    // relayout.
    if (height == entries_[*it].height)
        return;
    entries_[*it].height = height;
    relayout();
}

bool RequestQueueWithMatchesView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        if (auto* row = qobject_cast<RequestWithMatchRow*>(watched))
            rowResized(row);
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- Layout --------------------------------------------------------------------------

int RequestQueueWithMatchesView::slotHeight(size_t index) const {
    // Each slot is padding, the row's height, padding and a divider, with no divider after the
    // last: a row 40 high takes 53, or 52 when last.
    const int divider = index + 1 < entries_.size() ? dividerHeight : 0;
    return rowPaddingY + entries_[index].height + rowPaddingY + divider;
}

int RequestQueueWithMatchesView::contentHeight() const {
    if (entries_.empty())
        return 2 * listPadding;
    // Two rows of 40 have tops 8 and 61, so the content is 61 + 52 + 8 = 121.
    return entries_.back().top + slotHeight(entries_.size() - 1) + listPadding;
}

void RequestQueueWithMatchesView::relayout() {
    int top = listPadding;
    for (size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].top = top;
        top += slotHeight(i);
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // The range's maximum is how far the content overflows the viewport, or 0 when it fits.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
    placeRows();
    // The update repaints the dividers, which move with the tops.
    viewport()->update();
}

void RequestQueueWithMatchesView::placeRows() {
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Half a screen built ahead on either side, so scrolling finds its rows ready.
    const int margin = std::max(200, height / 2);
    const int from = scroll - margin;
    const int to = scroll + height + margin;
    const int width = std::max(0, viewport()->width() - 2 * rowPaddingX);
    bool heightsChanged = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        // A viewport of height 0 builds nothing and drops every row. With height 600 at scroll
        // 1000, the margin is 300 and rows overlapping 700 to 1900 are kept.
        const bool near = height > 0 && entry.top < to && entry.top + slotHeight(i) > from;
        if (!near) {
            dropRow(entry);
            continue;
        }
        if (!entry.row) {
            buildRow(entry);
            // The built row's size hint replaces the estimate; any difference shifts every later
            // top, which the relayout below handles.
            const int built = entry.row->sizeHint().height();
            heightsChanged |= built != entry.height;
            entry.height = built;
        }
        // Positions are in viewport coordinates, so the scroll value is subtracted: a top of 61 at
        // scroll 0 puts the row at 67.
        entry.row->setGeometry(rowPaddingX, entry.top + rowPaddingY - scroll, width, entry.height);
    }
    // A row whose text asks for other room than its shape's (a taller script, say).
    if (heightsChanged)
        relayout();
}

void RequestQueueWithMatchesView::buildRow(Entry& entry) {
    // Parented to the viewport, so the row is clipped to it and deleted with it.
    auto* row = new RequestWithMatchRow(entry.match, viewModel_, network_, entry.isExpanded, viewport());
    connect(row, &RequestWithMatchRow::expandedChanged, this,
            [this, row](bool expanded) { rowExpandedChanged(row, expanded); });
    // The filter sends the row's layout requests to rowResized. ensurePolished applies the style
    // before the caller reads the row's size hint.
    row->installEventFilter(this);
    row->ensurePolished();
    row->show();
    entry.row = row;
}

void RequestQueueWithMatchesView::dropRow(Entry& entry) {
    if (!entry.row)
        return;
    // Deleted later: a click inside the row may be what led here.
    entry.row->hide();
    entry.row->deleteLater();
    entry.row = nullptr;
}

void RequestQueueWithMatchesView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes the page step and range, and may bring other rows into reach.
    relayout();
}

// Rows are repositioned by placeRows rather than shifted by the scroll offsets, which are ignored.
void RequestQueueWithMatchesView::scrollContentsBy(int, int) {
    placeRows();
    viewport()->update();
}

void RequestQueueWithMatchesView::paintEvent(QPaintEvent* event) {
    // The divider lines: drawn, not widgets, so a queue of any length costs nothing for them.
    QPainter painter(viewport());
    const int scroll = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    const QColor color = style::dividerColor();
    for (size_t i = 0; i + 1 < entries_.size(); ++i) {
        // Each divider is the last pixel line of its slot. Since tops ascend, lines above the
        // dirty area are skipped and the first line below it ends the loop.
        const int y = entries_[i].top + slotHeight(i) - dividerHeight - scroll;
        if (y < dirty.top() - 1)
            continue;
        if (y > dirty.bottom())
            break;
        painter.fillRect(QRect(rowPaddingX, y, viewport()->width() - 2 * rowPaddingX, dividerHeight), color);
    }
}

} // namespace velmor
