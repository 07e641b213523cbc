#pragma once

#include "backend/RequestItem.h"
#include "backend/TopSong.h"

#include <vector>

namespace velmor {

// Request order: score highest first, then earliest createdAt; stable otherwise.
void sortRequests(std::vector<RequestItem>& requests);
// Chart order: totalVotes highest first; stable, no second key.
void sortChart(std::vector<TopSong>& rows);

} // namespace velmor
