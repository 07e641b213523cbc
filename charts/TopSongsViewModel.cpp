/*
 * Picks the chart stream, global or the DJ's own, by the flag fixed at construction.
 */
#include "charts/TopSongsViewModel.h"

#include "backend/FirestoreService.h"

namespace velmor {

TopSongsViewModel::TopSongsViewModel(bool isGlobal, QObject* parent) : isGlobal_(isGlobal) {
    setParent(parent);
}

LiveChartViewModel::Stream TopSongsViewModel::openStream(FirestoreService& service) {
    return isGlobal_ ? service.streamGlobalTopSongs() : service.streamMyTopSongs();
}

} // namespace velmor
