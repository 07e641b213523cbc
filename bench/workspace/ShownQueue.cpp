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

} // namespace

std::optional<QueueState> shownQueue(const RequestQueueWithMatchesView& list) {
    // A built row shows its labels; a row not built yet shows its match when scrolled to.
    QHash<QString, const RequestWithMatchRow*> built;
    for (const RequestWithMatchRow* row : list.rows())
        built.insert(row->match().id, row);
    QueueState queue;
    queue.reserve(list.count());
    for (qsizetype i = 0; i < list.count(); ++i) {
        const SongMatch& match = list.matchAt(i);
        const RequestWithMatchRow* row = built.value(match.id);
        if (!row) {
            queue.append({match.id, match.request.score});
            continue;
        }
        if (row->positionLabel()->text() != u"#"_s + QString::number(i + 1))
            return std::nullopt;
        queue.append({match.id, row->scoreLabel()->text().toLongLong()});
    }
    return queue;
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
