#pragma once

#include "backend/Event.h"
#include "imports/AddTracksServices.h"
#include "imports/PlaylistLinkSheet.h"

namespace velmor {

// The sheet in which the DJ pastes a Spotify playlist link, loads it and adds its tracks
// to the open event as suggested requests. The playlist id is taken from the link first:
// a link without one fails at once, without asking the service.
class AddTracksFromSpotifySheet : public PlaylistLinkSheet {
    Q_OBJECT

public:
    AddTracksFromSpotifySheet(Event event, const AddTracksServices& services, QWidget* parent = nullptr);
};

} // namespace velmor
