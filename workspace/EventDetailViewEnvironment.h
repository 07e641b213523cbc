#pragma once

#include "backend/Event.h"

#include <QString>
#include <functional>

class QNetworkAccessManager;

namespace velmor {

class ExportSavePanel;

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
};

} // namespace velmor
