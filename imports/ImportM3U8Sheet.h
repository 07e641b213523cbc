#pragma once

#include "imports/PlaylistFileSheet.h"

#include <memory>

namespace velmor {

class MacAppState;
class PlaylistFilePanel;
class PlaylistSources;

// The sheet in which the DJ picks an M3U8 or M3U playlist file, names the new event, and
// creates it filled with the file's entries as suggested requests (never with artwork,
// never with the entries' paths); the new event is then selected in the sidebar.
class ImportM3U8Sheet : public PlaylistFileSheet {
    Q_OBJECT

public:
    // The state creates and selects the event; the sources read the file (both outlive
    // the sheet), picked in the panel.
    ImportM3U8Sheet(MacAppState& appState, const PlaylistSources& sources,
                    std::shared_ptr<PlaylistFilePanel> panel, QWidget* parent = nullptr);
};

} // namespace velmor
