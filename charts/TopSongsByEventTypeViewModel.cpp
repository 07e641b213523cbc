/*
 * Chooses the service stream for one event type by scope: over all events of that type, or over
 * the DJ's own events of that type.
 */
#include "charts/TopSongsByEventTypeViewModel.h"

#include "backend/FirestoreService.h"

namespace velmor {

TopSongsByEventTypeViewModel::TopSongsByEventTypeViewModel(QString eventType, bool isGlobal, QObject* parent)
    : eventType_(std::move(eventType)), isGlobal_(isGlobal) {
    // The parent is set here in the body, since the base constructor takes none.
    setParent(parent);
}

LiveChartViewModel::Stream TopSongsByEventTypeViewModel::openStream(FirestoreService& service) {
    return isGlobal_ ? service.streamGlobalTopSongsByEventType(eventType_)
                     : service.streamMyTopSongsByEventType(eventType_);
}

} // namespace velmor
