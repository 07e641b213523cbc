#include "app/VelmorDJHostApp.h"

#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/SettingsWindow.h"
#include "appstate/AppleAuth.h"
#include "appstate/HostedServices.h"
#include "appstate/MacAppState.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/appcheck/AppCheck.h"
#include "platform/appcheck/DeviceCheckProviderFactory.h"
#include "platform/auth/AuthClient.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/config/ServiceConfig.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/websession/InstanceChannel.h"
#include "preferences/PreferencesServices.h"
#include "sources/PlaylistSources.h"
#include "workspace/MatchCacheActor.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor {

VelmorDJHostApp::VelmorDJHostApp() {
    // 1. The delegate; the application state stays deferred.
    // 2. The hosted services' client from the shipped configuration file.
    HostedServices::configure(config::loadServiceConfig(config::serviceConfigPath()));
    HostedServices& services = HostedServices::instance();
    // 3. App attestation through the platform's device-check factory, after the services exist.
    services.appCheck().setProviderFactory(std::make_unique<appcheck::DeviceCheckProviderFactory>());
    // 4.
    logLine(
        u"🔐 App Check enabled with the DeviceCheck provider (desktop: debug token from the environment only)"_s);
    // 5. The database's persistent local cache, before anything reads or writes it.
    services.setPersistentCacheDirectory(files::ensureApplicationFolder(u"FirestoreCache"_s));
    // 6.
    logLine(u"🔥 Hosted services configured for the desktop"_s);

    // The playlist readers over the process's network access manager and the configuration.
    playlistSources_ = std::make_unique<PlaylistSources>(services.network(), services.config());
    playlistSources_->installShared();

    // Matches made against an older library are worthless once a scan completes.
    MusicLibraryScanner::shared().setScanCompletedHandler(
        [] { return MatchCacheActor::shared().clearAll(); });

    auth::AuthClient* auth = &services.auth();
    appDelegate_ = std::make_unique<AppDelegate>(applicationWindows(), auth, [] {
        // The daily update check; with force off the service skips it on a day one succeeded.
        AppUpdateService::shared().checkForUpdates(false);
    });
}

VelmorDJHostApp::~VelmorDJHostApp() = default;

MacAppState& VelmorDJHostApp::appState() {
    if (!appState_) {
        appState_ = &MacAppState::shared();
    }
    return *appState_;
}

void VelmorDJHostApp::start() {
    HostedServices& services = HostedServices::instance();
    preferences_ = std::make_unique<PreferencesServices>(PreferencesServices::Dependencies{
        settings::UserDefaults::standard(), http::HttpClient::shared(), services.auth(), AppleAuth::shared(),
        UserPreferences::shared(), MusicLibraryScanner::shared(),
        [] { return HostedServices::instance().firestore(); }, services.config().versionUrl.toString(),
        services.config().siteUrl, bundle::shortVersionString(), services.browserOpener()});
    mainWindow_ = std::make_unique<MainWindow>(MainWindowView::Dependencies{
        appState(), AppleAuth::shared(), UserPreferences::shared(), MusicLibraryScanner::shared(),
        services.config().siteUrl, applicationWindows(), playlistSources_.get()});
    mainWindow_->resize(1200, 800);

    connect(&appState(), &MacAppState::showPreferencesChanged, this, &VelmorDJHostApp::showSettingsIfAsked);

    // A second start of the program: the reopen question.
    connect(&services.instanceChannel(), &websession::InstanceChannel::activationRequested, this,
            &VelmorDJHostApp::reopen);

    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { appDelegate_->applicationWillTerminate(); });
    QApplication::setQuitOnLastWindowClosed(appDelegate_->applicationShouldTerminateAfterLastWindowClosed());

    mainWindow_->show();
    QTimer::singleShot(0, this, [this] { appDelegate_->applicationDidFinishLaunching(); });
}

void VelmorDJHostApp::reopen() {
    bool hasVisibleWindows = false;
    for (QWindow* window : applicationWindows()()) {
        hasVisibleWindows = hasVisibleWindows || window->isVisible();
    }
    appDelegate_->applicationShouldHandleReopen(hasVisibleWindows);
    if (!hasVisibleWindows && mainWindow_) {
        // The platform's default reopening: the main window comes back.
        mainWindow_->show();
        if (mainWindow_->windowHandle()) {
            makeKeyAndOrderFront(mainWindow_->windowHandle());
        }
    }
}

void VelmorDJHostApp::showSettingsIfAsked() {
    MacAppState& state = appState();
    if (!state.showPreferences()) {
        return;
    }
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindow>(state);
    }
    settingsWindow_->present();
    // Taken: the next "Preferences..." sets it again.
    state.setShowPreferences(false);
}

} // namespace velmor
