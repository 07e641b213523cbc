/*
 * Drives the request list with timed clicks: the constructor connects a QTimer to act, start and
 * stop run that timer, and each tick makes at most one click. The pick and skip counts decide
 * which kind of click comes next, and turn_ moves where the scan of the shown rows begins, so the
 * clicks spread over the rows.
 */
#include "bench/workspace/DJHand.h"

#include "workspace/FileSelectionRow.h"
#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QPushButton>
#include <algorithm>

namespace velmor::bench {

namespace {

// Whether the row proposes a file other than the one chosen.
bool offersAnotherFile(const RequestWithMatchRow& row) {
    // With no file selected, any proposed file counts; an empty list of proposals gives false.
    const SongMatch& match = row.match();
    return std::any_of(match.potentialMatches.begin(), match.potentialMatches.end(),
                       [&](const MusicLibraryFile& file) {
                           return !match.selectedFile || file.id != match.selectedFile->id;
                       });
}

} // namespace

DJHand::DJHand(const RequestQueueWithMatchesView& list, std::chrono::milliseconds interval) : list_(list) {
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, [this] { act(); });
}

void DJHand::start() {
    timer_.start();
}

void DJHand::stop() {
    timer_.stop();
}

void DJHand::act() {
    // The rows near the top of the list, one after the other.
    const QList<RequestWithMatchRow*> rows = list_.rows();
    // Picks while they have not outrun skips: counts 0,0 give a pick; 1,0 a skip; 1,1 a pick.
    const bool pick = picks_ <= skips_;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The scan starts at turn_ modulo the row count, so 5 rows and turn_ 7 begin at row 2. An
        // empty list does nothing.
        RequestWithMatchRow* row = rows.at((turn_ + i) % rows.size());
        // Rows that offer nothing new are passed over. If none qualifies, no click happens and the
        // next tick tries a pick again.
        if (pick && !offersAnotherFile(*row))
            continue;
        // The rotation moves past the row acted on.
        turn_ += static_cast<int>(i) + 1;
        if (!row->isExpanded())
            row->expandButton()->click();
        if (!pick) {
            row->skipButton()->click();
            ++skips_;
            return;
        }
        // Clicks the first unselected file row. When all are selected, the turn has still advanced
        // but no pick is counted.
        for (FileSelectionRow* file : row->fileRows()) {
            if (!file->isSelected()) {
                file->click();
                ++picks_;
                return;
            }
        }
        return;
    }
}

} // namespace velmor::bench
