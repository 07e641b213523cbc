/*
 * Fills every unset member of an environment with the application's defaults and keeps members
 * already given, such as a test's. The defaults are the shared application state for the database
 * and deletion, the site address from the hosted services for join links, Qt panels, and the
 * hosted network manager.
 */
#include "workspace/EventDetailViewEnvironment.h"

#include "appstate/HostedServices.h"
#include "appstate/MacAppState.h"
#include "imports/QtPlaylistFilePanel.h"
#include "workspace/QtExportSavePanel.h"

#include <QUrl>

namespace velmor {

namespace {

// Takes the event by value, so the detached coroutine owns its copy after the caller's reference
// is gone.
QCoro::Task<void> deleteThroughAppState(Event event) {
    co_await MacAppState::shared().deleteEvent(std::move(event));
}

} // namespace

EventDetailViewEnvironment resolvedEnvironment(EventDetailViewEnvironment environment) {
    if (!environment.service) {
        environment.service = []() -> FirestoreService& { return MacAppState::shared().firestoreService(); };
    }
    if (!environment.deleteEvent) {
        // The task detaches; the application state reports the outcome itself.
        environment.deleteEvent = [](const Event& event) { deleteThroughAppState(event); };
    }
    if (!environment.joinPageBaseAddress) {
        // Stays empty unless hosted services are configured.
        QString base;
        if (HostedServices::isConfigured()) {
            // The site's address reduced to scheme and host: the join link appends "/j/<code>".
            const QUrl site = HostedServices::instance().config().siteUrl;
            base = site.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                 QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
                       .toString();
        }
        environment.joinPageBaseAddress = base;
    }
    if (!environment.savePanel) {
        environment.savePanel = std::make_shared<QtExportSavePanel>();
    }
    if (!environment.playlistFilePanel) {
        environment.playlistFilePanel = std::make_shared<QtPlaylistFilePanel>();
    }
    if (!environment.network) {
        // Null when hosted services are unconfigured, so guests' artwork is not loaded.
        environment.network =
            HostedServices::isConfigured() ? &HostedServices::instance().network() : nullptr;
    }
    return environment;
}

} // namespace velmor
