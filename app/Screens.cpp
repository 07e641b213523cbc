#include "app/Screens.h"

#include "appstate/HostedServices.h"
#include "appstate/MacAppState.h"
#include "charts/ChartSavePanel.h"
#include "charts/MoreChartsView.h"
#include "charts/TopSongsView.h"
#include "imports/ImportM3U8Sheet.h"
#include "imports/ImportPlaylistSheet.h"
#include "imports/ImportSpotifyPlaylistSheet.h"
#include "imports/QtPlaylistFilePanel.h"
#include "library/MusicLibraryScanner.h"
#include "preferences/AppUpdateService.h"
#include "preferences/PreferencesEnvironment.h"
#include "preferences/PreferencesView.h"
#include "preferences/UpdateBannerView.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace velmor::screens {

namespace {

// The task detaches; the application state reports the outcome itself.
QCoro::Task<void> deleteThrough(QPointer<MacAppState> state, Event event) {
    co_await state->deleteEvent(std::move(event));
}

// The chart screens' library, artwork loader and save panel: the process's own.
ChartServices chartServices() {
    return ChartServices{MusicLibraryScanner::shared(),
                         HostedServices::isConfigured() ? &HostedServices::instance().network() : nullptr,
                         std::make_shared<QtChartSavePanel>()};
}

} // namespace

QWidget* eventWorkspace(MacAppState& appState, const Event& event, QWidget* parent,
                        const PlaylistSources* playlistSources) {
    // The workspace works through the window's own application state, not a process-wide
    // one the window may not be showing (the same object in the program).
    EventDetailViewModel::Collaborators collaborators;
    collaborators.service = &appState.firestoreService();
    EventDetailViewEnvironment environment;
    QPointer<MacAppState> state(&appState);
    environment.service = [state]() -> FirestoreService& { return state->firestoreService(); };
    environment.deleteEvent = [state](const Event& doomed) {
        if (state)
            deleteThrough(state, doomed);
    };
    environment.playlistSources = playlistSources;
    return new EventDetailView(event, EventDetailViewModel::create(event, std::move(collaborators)),
                               std::move(environment), parent);
}

QWidget* topSongs(MacAppState& appState, bool isGlobal, QWidget* parent) {
    return new TopSongsView(appState, isGlobal, chartServices(), parent);
}

QWidget* moreCharts(MacAppState& appState, QWidget* parent) {
    return new MoreChartsView(appState, chartServices(), parent);
}

QWidget* preferences(MacAppState& appState, QWidget* parent) {
    return new PreferencesView(appState, PreferencesEnvironment::shared(), parent);
}

QWidget* updateBanner(QWidget* parent) {
    return new UpdateBannerView(AppUpdateService::shared(), parent);
}

QDialog* importSheet(MacAppState& appState, ImportKind kind, const PlaylistSources& playlistSources,
                     QWidget* parent) {
    switch (kind) {
    case ImportKind::appleMusicPlaylist:
        return new ImportPlaylistSheet(appState, playlistSources, parent);
    case ImportKind::spotifyPlaylist:
        return new ImportSpotifyPlaylistSheet(appState, playlistSources, parent);
    case ImportKind::m3u8File:
        break;
    }
    return new ImportM3U8Sheet(appState, playlistSources, std::make_shared<QtPlaylistFilePanel>(), parent);
}

} // namespace velmor::screens
