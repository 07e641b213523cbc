#pragma once

#include "imports/PlaylistLinkSheet.h"

namespace velmor {

class MacAppState;
class PlaylistSources;

// The sheet in which the DJ pastes a Spotify playlist link, names the new event, and
// creates it filled with the playlist's tracks as suggested requests; the new event is
// then selected in the sidebar. A link without a playlist id fails at once, without
// asking the service.
class ImportSpotifyPlaylistSheet : public PlaylistLinkSheet {
    Q_OBJECT

public:
    // The state creates and selects the event; the sources read the link (both outlive
    // the sheet).
    ImportSpotifyPlaylistSheet(MacAppState& appState, const PlaylistSources& sources,
                               QWidget* parent = nullptr);
};

} // namespace velmor
