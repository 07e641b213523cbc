#pragma once

#include <optional>
#include <vector>

namespace velmor {

// One delivery of a live list that the service keeps up through the database's refusals: the
// whole list as the database brought it, or the word that the database refused the listen. A
// refused listen is tried again, paced, until the database accepts it; its next list then
// comes as usual.
template <typename T> struct LiveList {
    // The whole list. In a refusal: the last list the database brought, none before the first.
    std::optional<std::vector<T>> items;
    // The database refused the listen just now: what was shown stays, and cannot be kept up
    // to date until a list comes again.
    bool failed = false;
};

} // namespace velmor
