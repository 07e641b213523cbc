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

// What the workspace screen reaches outside itself. Members left empty take the
// process-wide objects: the application state's service and event deletion, the join
// page of the service configuration, the real save panel and the process's network
// access manager. Tests hand in their own.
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
};

// The environment with every empty member filled from the process-wide objects.
EventDetailViewEnvironment resolvedEnvironment(EventDetailViewEnvironment environment);

} // namespace velmor
