/*
 * Turns the writer's acknowledged states and the list's samples into the bench's figures, and
 * moves those figures to JSON and to a printed table. measureLatencies matches each sample to the
 * newest state whose queue it equals, found by hash, and credits every write up to that state with
 * that sample's time. The rows table drives toJson, liveQueueFiguresFromJson and printFigures for
 * the double figures through pointers to members, so a new double figure needs one entry; the
 * integer figures are handled by name in each of the three.
 */
#include "bench/workspace/LiveQueueFigures.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace velmor::bench {

namespace {

// A state shown by the list may come from the listener a moment before the writer had its
// acknowledgement.
constexpr qint64 ackLeadNs = 50'000'000;

// An order-sensitive hash of the whole queue: equal queues hash equally, and collisions are
// settled by the full comparison in stateShown.
size_t hashOf(const QueueState& queue) {
    size_t seed = 0;
    for (const auto& [id, score] : queue)
        seed = qHashMulti(seed, id, score);
    return seed;
}

// Nearest-rank percentile on a sorted copy: for 20 values and 0.95, index = ceil(19) − 1 = 18, the
// 19th smallest. An empty list gives 0.
double percentile(QList<double> values, double fraction) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<qsizetype>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values.at(std::clamp<qsizetype>(index, 0, values.size() - 1));
}

} // namespace

void measureLatencies(const QList<WrittenState>& states, const QList<ShownQueueSampler::Sample>& samples,
                      LiveQueueFigures& figures) {
    // states[0] is the seeded queue, so the guest writes number one less than the states; states
    // must not be empty.
    const int last = static_cast<int>(states.size()) - 1;
    figures.writes = last;
    QMultiHash<size_t, int> byHash;
    for (int j = 0; j <= last; ++j)
        byHash.insert(hashOf(states[j].queue), j);

    // The newest database state each sample equals, or -1.
    const auto stateShown = [&](const ShownQueueSampler::Sample& sample) {
        if (!sample.queue)
            return -1;
        int best = -1;
        // A QMultiHash keeps the values of one key together, so the walk stops at the first entry
        // with another key.
        for (auto it = byHash.constFind(hashOf(*sample.queue));
             it != byHash.constEnd() && it.key() == hashOf(*sample.queue); ++it) {
            const int j = it.value();
            // Among equal queues it keeps the highest index, because a later write can restore an
            // earlier queue; a sample up to 50 ms before a write's acknowledgement may still count
            // as showing it.
            if (j > best && states[j].ackNs <= sample.ns + ackLeadNs && states[j].queue == *sample.queue)
                best = j;
        }
        return best;
    };

    QList<double> latencies;
    // Starts at 0 because the seeded state counts as shown.
    int shownUpTo = 0; // every write up to here has been shown
    int shownAtLastAck = -1;
    const qint64 lastAck = states[last].ackNs;
    for (const ShownQueueSampler::Sample& sample : samples) {
        const int shown = stateShown(sample);
        if (sample.ns <= lastAck)
            shownAtLastAck = std::max(shownAtLastAck, shown);
        // Every write newly covered by this sample gets its own latency: if shownUpTo is 10 and
        // the sample shows state 13, writes 11, 12 and 13 each get the sample's time minus their
        // acknowledgement, floored at 0 because of the lead.
        for (int k = shownUpTo + 1; k <= shown; ++k)
            latencies.append(std::max<qint64>(0, sample.ns - states[k].ackNs) / 1e6);
        shownUpTo = std::max(shownUpTo, shown);
        // Set only at the first sample that shows the last state, while catchUpMs is still
        // negative.
        if (shown == last && figures.catchUpMs < 0)
            figures.catchUpMs = std::max<qint64>(0, sample.ns - lastAck) / 1e6;
    }
    figures.neverShown = last - shownUpTo;
    // A value of -1 (nothing matched by the last acknowledgement) is counted as every write
    // behind.
    figures.behindAtEnd = last - std::max(shownAtLastAck, 0);
    figures.latencyP50Ms = percentile(latencies, 0.50);
    figures.latencyP95Ms = percentile(latencies, 0.95);
    figures.latencyMaxMs = latencies.isEmpty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
}

namespace {

// One double figure: its JSON key, the table's label and target text, and the LiveQueueFigures
// member it reads and writes.
struct Row {
    const char* key;
    const char* label;
    const char* target;
    double LiveQueueFigures::*member;
};

// The order here is the order of the table and of the JSON keys.
const Row rows[] = {
    {"latencyP50Ms", "write to row, p50 (ms)", "", &LiveQueueFigures::latencyP50Ms},
    {"latencyP95Ms", "write to row, p95 (ms)", "<= 250", &LiveQueueFigures::latencyP95Ms},
    {"latencyMaxMs", "write to row, max (ms)", "<= 1000", &LiveQueueFigures::latencyMaxMs},
    {"longestBlockMs", "main thread's longest block (ms)", "<= 50", &LiveQueueFigures::longestBlockMs},
    {"catchUpMs", "after the last write, equal to the database (ms)", "<= 1000",
     &LiveQueueFigures::catchUpMs},
    {"matchCacheWritesPerSecond", "match-cache writes per second", "<= 2",
     &LiveQueueFigures::matchCacheWritesPerSecond},
    {"matchCacheMB", "match-cache bytes written (MB)", "", &LiveQueueFigures::matchCacheMB},
    {"cpuPercent", "CPU while guests write (% of one core)", "", &LiveQueueFigures::cpuPercent},
    {"openToFirstRowsMs", "opening the event to its first rows (ms)", "<= 300",
     &LiveQueueFigures::openToFirstRowsMs},
};

} // namespace

QJsonObject toJson(const LiveQueueFigures& figures) {
    QJsonObject object{{u"writes"_s, figures.writes},
                       {u"djPicks"_s, figures.djPicks},
                       {u"djSkips"_s, figures.djSkips},
                       {u"neverShown"_s, figures.neverShown},
                       {u"behindAtEnd"_s, figures.behindAtEnd},
                       {u"matchCacheWrites"_s, static_cast<qint64>(figures.matchCacheWrites)}};
    for (const Row& row : rows)
        object.insert(QString::fromLatin1(row.key), figures.*row.member);
    return object;
}

LiveQueueFigures liveQueueFiguresFromJson(const QJsonObject& object) {
    LiveQueueFigures figures;
    figures.writes = object.value(u"writes"_s).toInt();
    figures.djPicks = object.value(u"djPicks"_s).toInt();
    figures.djSkips = object.value(u"djSkips"_s).toInt();
    figures.neverShown = object.value(u"neverShown"_s).toInt();
    figures.behindAtEnd = object.value(u"behindAtEnd"_s).toInt();
    figures.matchCacheWrites = object.value(u"matchCacheWrites"_s).toInteger();
    for (const Row& row : rows)
        figures.*row.member = object.value(QString::fromLatin1(row.key)).toDouble();
    return figures;
}

void printFigures(std::FILE* out, const LiveQueueFigures& figures,
                  const std::optional<LiveQueueFigures>& baseline) {
    const auto line = [&](const char* label, const QString& now, const QString& before, const char* target) {
        // With a baseline, the before column comes ahead of now.
        if (baseline)
            std::fprintf(out, "%-52s %14s %14s   %s\n", label, qPrintable(before), qPrintable(now), target);
        else
            std::fprintf(out, "%-52s %14s   %s\n", label, qPrintable(now), target);
    };
    const auto number = [](double value) {
        // Negative values print as "never"; below 10 with two decimals, otherwise as whole
        // numbers.
        return value < 0 ? u"never"_s : QString::number(value, 'f', value < 10 ? 2 : 0);
    };
    if (baseline)
        std::fprintf(out, "%-52s %14s %14s   %s\n", "figure", "before", "now", "target");
    else
        std::fprintf(out, "%-52s %14s   %s\n", "figure", "now", "target");
    line("guest writes", QString::number(figures.writes),
         baseline ? QString::number(baseline->writes) : QString(), "");
    const auto clicks = [](const LiveQueueFigures& f) -> QString {
        return QString::number(f.djPicks) + u" / "_s + QString::number(f.djSkips);
    };
    line("the DJ's picks / skips", clicks(figures), baseline ? clicks(*baseline) : QString(), "");
    for (const Row& row : rows) {
        line(row.label, number(figures.*row.member), baseline ? number((*baseline).*row.member) : QString(),
             row.target);
        // The integer figures are printed after the rows they belong with: never shown after the
        // maximum latency, writes behind after the longest block, and the write count after the
        // write rate.
        if (row.member == &LiveQueueFigures::latencyMaxMs)
            line("writes never shown", QString::number(figures.neverShown),
                 baseline ? QString::number(baseline->neverShown) : QString(), "0");
        if (row.member == &LiveQueueFigures::longestBlockMs)
            line("writes behind when the last one was acknowledged", QString::number(figures.behindAtEnd),
                 baseline ? QString::number(baseline->behindAtEnd) : QString(), "");
        if (row.member == &LiveQueueFigures::matchCacheWritesPerSecond)
            line("match-cache writes", QString::number(figures.matchCacheWrites),
                 baseline ? QString::number(baseline->matchCacheWrites) : QString(), "");
    }
    std::fflush(out);
}

} // namespace velmor::bench
