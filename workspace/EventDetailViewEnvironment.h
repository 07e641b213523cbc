#pragma once

#include "backend/Event.h"

#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace velmor {

class ExportSavePanel;
class PlaylistFilePanel;
class PlaylistSources;

// What the workspace screen reaches outside itself, handed down by whoever builds it (the
// application's composition root, or a test); each must outlive the screen.
struct EventDetailViewEnvironment {
    // Deletes an event on behalf of the header (the application state's deleteEvent).
    std::function<void(const Event&)> deleteEvent;
    // The join page's base address (scheme and host, no path, no trailing slash).
    QString joinPageBaseAddress;
    // Asks for the export destination.
    ExportSavePanel& savePanel;
    // Loads guests' artwork; null: artwork addresses are not loaded.
    QNetworkAccessManager* network = nullptr;
    // The playlist readers of the import menu's sheets (not owned); without them the header
    // has no import menu.
    const PlaylistSources* playlistSources = nullptr;
    // Asks for the playlist file of the M3U8 sheet; given with the readers.
    std::shared_ptr<PlaylistFilePanel> playlistFilePanel = {};
};

} // namespace velmor
