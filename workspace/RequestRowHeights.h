#pragma once

#include "library/SongMatch.h"

#include <QHash>
#include <memory>

class QWidget;

namespace velmor {

class EventDetailViewModel;

// How tall a request row is for a match it does not show yet, so that a lazily built list
// gives every row its real room before the row exists. Rows of one shape (collapsed, or
// expanded with the same choice section and number of file rows) are equally tall; each
// shape is measured once, on a hidden row built for the first match of that shape.
class RequestRowHeights {
public:
    explicit RequestRowHeights(std::shared_ptr<EventDetailViewModel> viewModel);

    // `parent` is where the rows will live: the measuring row takes its styles from there.
    int heightOf(const SongMatch& match, bool isExpanded, QWidget* parent);

private:
    std::shared_ptr<EventDetailViewModel> viewModel_;
    QHash<quint64, int> byShape_;
};

} // namespace velmor
