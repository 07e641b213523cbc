#include "bench/workspace/ShownQueue.h"

#include "workspace/RequestQueueWithMatchesView.h"
#include "workspace/RequestWithMatchRow.h"

#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <chrono>
#include <ctime>

using namespace Qt::StringLiterals;

namespace velmor::bench {

namespace {

qint64 threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The same bench measures the list as it was built before it was built lazily (a widget for
// every row, in order) and as it is now (widgets only near the viewport, an entry for every
// row): live-queue.sh builds this file against both.
template <typename List> std::optional<QueueState> queueShownBy(const List& list) {
    QueueState queue;
    const auto rankShown = [](const RequestWithMatchRow& row, qsizetype index) {
        return row.positionLabel()->text() == u"#"_s + QString::number(index + 1);
    };
    if constexpr (requires { list.matchAt(0); }) {
        // A built row shows its labels; a row not built yet shows its match when scrolled to.
        QHash<QString, const RequestWithMatchRow*> built;
        for (const RequestWithMatchRow* row : list.rows())
            built.insert(row->match().id, row);
        queue.reserve(list.count());
        for (qsizetype i = 0; i < list.count(); ++i) {
            const SongMatch& match = list.matchAt(i);
            const RequestWithMatchRow* row = built.value(match.id);
            if (!row) {
                queue.append({match.id, match.request.score});
                continue;
            }
            if (!rankShown(*row, i))
                return std::nullopt;
            queue.append({match.id, row->scoreLabel()->text().toLongLong()});
        }
    } else {
        const QList<RequestWithMatchRow*> rows = list.rows();
        queue.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!rankShown(*rows[i], i))
                return std::nullopt;
            queue.append({rows[i]->match().id, rows[i]->scoreLabel()->text().toLongLong()});
        }
    }
    return queue;
}

} // namespace

std::optional<QueueState> shownQueue(const RequestQueueWithMatchesView& list) {
    return queueShownBy(list);
}

bool showsFirstRows(const RequestQueueWithMatchesView& list) {
    const QRect viewport = list.viewport()->rect();
    for (RequestWithMatchRow* row : list.rows()) {
        if (row->isVisible() && !row->positionLabel()->text().isEmpty() &&
            viewport.intersects(QRect(row->mapTo(list.viewport(), QPoint(0, 0)), row->size())))
            return true;
    }
    return false;
}

ShownQueueSampler::ShownQueueSampler(const RequestQueueWithMatchesView& list) : list_(list) {
    timer_.setInterval(5);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { sample(); });
}

void ShownQueueSampler::start() {
    sample();
    timer_.start();
}

void ShownQueueSampler::stop() {
    timer_.stop();
}

void ShownQueueSampler::sample() {
    const qint64 cpuBefore = threadCpuNs();
    std::optional<QueueState> queue = shownQueue(list_);
    if (samples_.isEmpty() || samples_.last().queue != queue)
        samples_.append(Sample{steadyNs(), std::move(queue)});
    ownCpuNs_ += threadCpuNs() - cpuBefore;
}

} // namespace velmor::bench
