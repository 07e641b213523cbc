#pragma once

#include <memory>

class QNetworkAccessManager;

namespace velmor {

class ChartSavePanel;
class MusicLibraryScanner;

// What the chart screens reach outside the application state, handed down by the shell.
struct ChartServices {
    // The library the export matches against.
    MusicLibraryScanner& scanner;
    // Loads guests' artwork; null: artwork addresses are not loaded.
    QNetworkAccessManager* network = nullptr;
    // Asks for the export destination.
    std::shared_ptr<ChartSavePanel> savePanel;
};

} // namespace velmor
