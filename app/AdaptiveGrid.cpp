/*
 * Lays out child widgets in a centred grid whose column count follows the available width, and
 * tells an enclosing layout how tall it must be for a given width. setItems swaps in a new list of
 * items and lays them out at once. layoutItems is the one computation behind heightForWidth,
 * sizeHint and resizeEvent: it either only measures or also places each item. Every row is as tall
 * as its tallest item at the shared column width.
 */
#include "app/AdaptiveGrid.h"

#include <algorithm>

namespace velmor {

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth), columnSpacing_(columnSpacing),
      rowSpacing_(rowSpacing) {
    // The height-for-width flag makes a parent layout ask heightForWidth, so the grid grows taller
    // as its rows wrap.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveGrid::setItems(QList<QWidget*> items) {
    // Later, not now: an item may be the sender of the signal that got us here.
    for (QWidget* old : items_) {
        old->hide();
        old->deleteLater();
    }
    items_ = std::move(items);
    for (QWidget* item : items_) {
        item->setParent(this);
        item->show();
    }
    // Placed right away at the current width, so new items never wait at their default geometry
    // for the next resize.
    layoutItems(width(), true);
    updateGeometry();
}

int AdaptiveGrid::columnCount(int width, int minimumColumnWidth, int spacing) {
    // Each column takes its width plus one gap, but the last column has no gap after it, so one
    // spacing is added to the width. Example: width 800, minimum 250, spacing 16 gives 816 / 266 =
    // 3 columns. A zero or too-small width still yields 1.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

int AdaptiveGrid::columnCount() const {
    return columnCount(width(), minimumColumnWidth_, columnSpacing_);
}

int AdaptiveGrid::layoutItems(int width, bool apply) const {
    const int columns = columnCount(width, minimumColumnWidth_, columnSpacing_);
    // The width left after the gaps is shared equally, and integer division drops the remainder.
    // For 800 that is (800 - 32) / 3 = 256. The max keeps the single forced column at its minimum
    // when the grid is narrower than that.
    const int columnWidth = std::max(minimumColumnWidth_, (width - columnSpacing_ * (columns - 1)) / columns);
    const int used = columns * columnWidth + columnSpacing_ * (columns - 1);
    // With 800: used = 3 * 256 + 32 = 800, so left is 0. Any remainder pixels are split on both
    // sides. When one column is wider than the grid, used exceeds width and left clamps to 0.
    const int left = std::max(0, (width - used) / 2); // the grid is centred
    int y = 0;
    for (int start = 0; start < items_.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, items_.size()); ++i) {
            QWidget* item = items_[i];
            // Items that support height-for-width are measured at the column width; the others
            // give their natural height.
            const int h =
                item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply) {
            for (int i = start; i < std::min<int>(start + columns, items_.size()); ++i) {
                const int column = i - start;
                items_[i]->setGeometry(left + column * (columnWidth + columnSpacing_), y, columnWidth,
                                       rowHeight);
            }
        }
        y += rowHeight + rowSpacing_;
    }
    // Every row added a trailing gap, so the last one is taken off. An empty list gives 0 rather
    // than minus the spacing.
    return items_.isEmpty() ? 0 : y - rowSpacing_;
}

int AdaptiveGrid::heightForWidth(int width) const {
    return layoutItems(width, false);
}

QSize AdaptiveGrid::sizeHint() const {
    // At least one column wide, so a grid that has not been sized yet (width 0) still gives a
    // usable hint.
    const int w = std::max(width(), minimumColumnWidth_);
    return {w, heightForWidth(w)};
}

QSize AdaptiveGrid::minimumSizeHint() const {
    return {minimumColumnWidth_, 0};
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The items are placed at the new width. If the content height differs from the current
    // height, the minimum height is set to it so the enclosing layout gives every row room.
    const int h = layoutItems(width(), true);
    if (h != height()) {
        setMinimumHeight(h);
    }
}

} // namespace velmor
