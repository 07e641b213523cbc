#pragma once

#include "imports/PlaylistImportLoop.h"

#include <memory>

class QNetworkAccessManager;

namespace velmor {

class PlaylistFilePanel;
class PlaylistSources;

// What the add-tracks sheets work with, handed down from the composition root through the
// screen that opens them.
struct AddTracksServices {
    // The backend the import submits through, asked for at every attempt.
    PlaylistImportLoop::ServiceAccess service;
    // The readers (not owned; they outlive every sheet).
    const PlaylistSources* sources = nullptr;
    // The open panel of the file sheet.
    std::shared_ptr<PlaylistFilePanel> filePanel;
    // Loads the card's artwork; none: no artwork is loaded.
    QNetworkAccessManager* artworkNetwork = nullptr;
};

} // namespace velmor
