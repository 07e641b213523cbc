/*
 * Hashes a SidebarItem consistently with its equality: the case's ordinal, plus the id only for
 * events.
 */
#include "appstate/SidebarItem.h"

namespace velmor {

size_t qHash(const SidebarItem& item, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, static_cast<int>(item.kind()));
    if (item.kind() == SidebarItem::Kind::event)
        seed = combine(seed, item.eventId());
    return seed;
}

} // namespace velmor
