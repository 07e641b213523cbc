#pragma once

#include "backend/Event.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmor {

class FirestoreService;
class ExportSavePanel;
class PlaylistFilePanel;
class PlaylistSources;

// What the workspace screen reaches outside itself. Members left empty take the
// process-wide objects: the application state's service and event deletion, the join
// page of the service configuration, the real save and playlist file panels and the
// process's network access manager. Tests hand in their own.
struct EventDetailViewEnvironment {
    // The gateway the settings controls write through, read at every write.
    std::function<FirestoreService&()> service;
    // Deletes an event on behalf of the header (the application state's deleteEvent).
    std::function<void(const Event&)> deleteEvent;
    // The join page's base address (scheme and host, no path, no trailing slash).
    std::optional<QString> joinPageBaseAddress;
    // Asks for the export destination.
    std::shared_ptr<ExportSavePanel> savePanel;
    // Loads guests' artwork; a null manager: artwork addresses are not loaded.
    std::optional<QNetworkAccessManager*> network;
    // The playlist readers of the import menu's sheets, built by the composition root (not
    // owned); without them the header has no import menu.
    const PlaylistSources* playlistSources = nullptr;
    // Asks for the playlist file of the M3U8 sheet.
    std::shared_ptr<PlaylistFilePanel> playlistFilePanel;
};

// The environment with every empty member filled from the process-wide objects.
EventDetailViewEnvironment resolvedEnvironment(EventDetailViewEnvironment environment);

} // namespace velmor
