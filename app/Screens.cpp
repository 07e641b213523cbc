/*
 * Builds each screen and sheet the shell shows as a new widget under the caller's parent, wired to
 * the services held in services_. Missing optional services change what comes back: no preferences
 * environment gives a "Coming soon" placeholder, no update service gives a hidden empty strip, and
 * no playlist sources gives no import sheet at all. The event workspace pairs a view model bound
 * to the application state's Firestore service with an environment whose delete action goes back
 * through the application state. The chart screens get their bundle from chartServices, built anew
 * on each call.
 */
#include "app/Screens.h"

#include "appstate/MacAppState.h"
#include "charts/ChartSavePanel.h"
#include "charts/MoreChartsView.h"
#include "charts/TopSongsView.h"
#include "imports/ImportM3U8Sheet.h"
#include "imports/ImportPlaylistSheet.h"
#include "imports/ImportSpotifyPlaylistSheet.h"
#include "imports/QtPlaylistFilePanel.h"
#include "platform/style/ContentUnavailableView.h"
#include "preferences/PreferencesView.h"
#include "preferences/UpdateBannerView.h"
#include "workspace/EventDetailView.h"
#include "workspace/EventDetailViewModel.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The task detaches; the application state reports the outcome itself.
QCoro::Task<void> deleteThrough(QPointer<MacAppState> state, Event event) {
    co_await state->deleteEvent(std::move(event));
}

// Stands in for a screen whose service is absent; only the symbol and title vary, the subtitle is
// always "Coming soon".
QWidget* pending(const QString& symbol, const QString& title, QWidget* parent) {
    return new style::ContentUnavailableView(symbol, title, u"Coming soon"_s, parent);
}

} // namespace

// Used by both topSongs and moreCharts, so each chart screen gets the shared scanner and network
// but a save panel of its own.
ChartServices Screens::chartServices() const {
    // The chart export's save panel holds nothing: one per screen.
    return ChartServices{services_.scanner, services_.network, std::make_shared<QtChartSavePanel>()};
}

QWidget* Screens::eventWorkspace(const Event& event, QWidget* parent) const {
    // One gateway for the whole screen: the application state's service.
    auto viewModel = EventDetailViewModel::create(event, {.scanner = services_.scanner,
                                                          .matchCache = services_.matchCache,
                                                          .savedChoices = services_.savedChoices,
                                                          .filePanel = services_.filePanel,
                                                          .service = &services_.appState.firestoreService()});
    // Guarded rather than captured by reference: the delete action may fire after the application
    // state is destroyed, and then the lambda does nothing instead of touching a dead object.
    QPointer<MacAppState> state(&services_.appState);
    EventDetailViewEnvironment environment{.deleteEvent =
                                               [state](const Event& doomed) {
                                                   if (state)
                                                       deleteThrough(state, doomed);
                                               },
                                           .joinPageBaseAddress = services_.joinPageBaseAddress,
                                           .savePanel = services_.savePanel,
                                           .network = services_.network,
                                           .playlistSources = services_.playlistSources,
                                           .playlistFilePanel = std::make_shared<QtPlaylistFilePanel>()};
    // The view model and environment are moved into the view; with a non-null parent, Qt's parent
    // ownership deletes the view with it.
    return new EventDetailView(event, std::move(viewModel), std::move(environment), parent);
}

QWidget* Screens::topSongs(bool isGlobal, QWidget* parent) const {
    return new TopSongsView(services_.appState, isGlobal, chartServices(), parent);
}

QWidget* Screens::moreCharts(QWidget* parent) const {
    return new MoreChartsView(services_.appState, chartServices(), parent);
}

QWidget* Screens::preferences(QWidget* parent) const {
    if (!services_.preferences)
        return pending(u"gearshape"_s, u"Settings"_s, parent);
    return new PreferencesView(services_.appState, *services_.preferences, parent);
}

QWidget* Screens::updateBanner(QWidget* parent) const {
    // An empty hidden widget rather than null, so the caller can put the result in a layout
    // without checking; a hidden widget takes no room there.
    if (!services_.updates) {
        auto* strip = new QWidget(parent);
        strip->hide();
        return strip;
    }
    return new UpdateBannerView(*services_.updates, parent);
}

QDialog* Screens::importSheet(ImportKind kind, QWidget* parent) const {
    // Without the playlist readers there is no such sheet here.
    if (!services_.playlistSources)
        return nullptr;
    const PlaylistSources& sources = *services_.playlistSources;
    // Each enum value reaches a sheet once the sources exist; m3u8File leaves the switch and uses
    // the return below.
    switch (kind) {
    case ImportKind::appleMusicPlaylist:
        return new ImportPlaylistSheet(services_.appState, sources, parent);
    case ImportKind::spotifyPlaylist:
        return new ImportSpotifyPlaylistSheet(services_.appState, sources, parent);
    case ImportKind::m3u8File:
        break;
    }
    // The M3U8 sheet, unlike the other two, also needs a file panel, and each sheet gets a new
    // one.
    return new ImportM3U8Sheet(services_.appState, sources, std::make_shared<QtPlaylistFilePanel>(), parent);
}

} // namespace velmor
