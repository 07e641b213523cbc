/*
 * Sorts requests and chart rows in place into their display order.
 */
#include "backend/RecordOrder.h"

#include <algorithm>

namespace velmor {

void sortRequests(std::vector<RequestItem>& requests) {
    std::stable_sort(requests.begin(), requests.end(), [](const RequestItem& a, const RequestItem& b) {
        // Requests with equal scores go earliest createdAt first. Full ties keep their input order
        // through stable_sort.
        if (a.score != b.score)
            return a.score > b.score;
        return a.createdAt < b.createdAt;
    });
}

void sortChart(std::vector<TopSong>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TopSong& a, const TopSong& b) { return a.totalVotes > b.totalVotes; });
}

} // namespace velmor
