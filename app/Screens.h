#pragma once

#include "backend/Event.h"
#include "charts/ChartServices.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;

namespace velmor {

class AppUpdateService;
class AudioFilePanel;
class ExportSavePanel;
class MacAppState;
class MatchCacheActor;
class MusicLibraryScanner;
class PlaylistSources;
struct PreferencesEnvironment;
class UserDefaultsActor;

// The screens the shell shows of the subsystems above it, built from what the composition
// root handed down. Each subsystem's own screen takes the place of its placeholder here when
// it lands; the shell builds every screen through this one object.
class Screens {
public:
    // What the subsystems' screens work with; each must outlive the screens built.
    struct Services {
        MacAppState& appState;
        MusicLibraryScanner& scanner;
        MatchCacheActor& matchCache;
        UserDefaultsActor& savedChoices;
        AudioFilePanel& filePanel;
        ExportSavePanel& savePanel;
        // Loads guests' artwork; null: artwork addresses are not loaded.
        QNetworkAccessManager* network = nullptr;
        // The join page's base address (scheme and host).
        QString joinPageBaseAddress = {};
        // The playlist readers of the workspace's import sheets (none: no import menu).
        const PlaylistSources* playlistSources = nullptr;
        // What the preferences screens stand on (none: a placeholder in their place).
        PreferencesEnvironment* preferences = nullptr;
        // The update check behind the update strip (none: the strip stays hidden).
        AppUpdateService* updates = nullptr;
    };

    explicit Screens(Services services) : services_(std::move(services)) {}

    MacAppState& appState() const { return services_.appState; }

    // The event workspace for one event value (rebuilt whenever the value changes).
    QWidget* eventWorkspace(const Event& event, QWidget* parent) const;
    // The top-100 chart: all events (global) or the DJ's own.
    QWidget* topSongs(bool isGlobal, QWidget* parent) const;
    // The per-event-type charts.
    QWidget* moreCharts(QWidget* parent) const;
    // The preferences screen, on its first page.
    QWidget* preferences(QWidget* parent) const;
    // The update strip; takes no space while no update is available.
    QWidget* updateBanner(QWidget* parent) const;

    enum class ImportKind { appleMusicPlaylist, m3u8File, spotifyPlaylist };
    // The sheet that creates an event from a playlist; none without the playlist readers.
    QDialog* importSheet(ImportKind kind, QWidget* parent) const;

private:
    ChartServices chartServices() const;

    Services services_;
};

} // namespace velmor
