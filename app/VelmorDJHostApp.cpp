#include "app/VelmorDJHostApp.h"

#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/Screens.h"
#include "app/SettingsWindow.h"
#include "appstate/AppleAuth.h"
#include "appstate/HostedServices.h"
#include "appstate/MacAppState.h"
#include "backend/FirestoreService.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/appcheck/AppCheck.h"
#include "platform/appcheck/DeviceCheckProviderFactory.h"
#include "platform/auth/AuthClient.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/config/ServiceConfig.h"
#include "platform/files/ApplicationFolder.h"
#include "platform/functions/Client.h"
#include "platform/instance/SharedInstance.h"
#include "platform/log/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/websession/DesktopEntry.h"
#include "platform/websession/InstanceChannel.h"
#include "platform/websession/WebAuthSession.h"
#include "preferences/PreferencesServices.h"
#include "sources/PlaylistSources.h"
#include "workspace/JoinQRCode.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/QtAudioFilePanel.h"
#include "workspace/QtExportSavePanel.h"
#include "workspace/UserDefaultsActor.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// The application state over the hosted services: the keychain-backed sign-in, the
// standard defaults and one FirestoreService with its callable client.
MacAppState::Services stateServices(HostedServices& hosted, settings::UserDefaults& defaults) {
    MacAppState::Services services;
    services.auth = &hosted.auth();
    services.defaults = &defaults;
    services.makeFirestoreService = [&hosted](std::function<QString()> deviceId) {
        const config::ServiceConfig& config = hosted.config();
        functions::Settings callable;
        callable.projectId = config.projectId;
        callable.region = config.functionsRegion;
        callable.emulatorHost = config.functionsEmulatorHost;
        auto functionsClient = std::make_shared<functions::Client>(
            hosted.network(), callable, hosted.authShared(), hosted.attestationTokens(), deviceId);
        return std::make_unique<FirestoreService>(hosted.firestore(), hosted.authShared(), deviceId,
                                                  std::move(functionsClient));
    };
    return services;
}

// The Apple sign-in over the hosted services, in the system browser; the scheme's callback
// handler is registered before the browser opens.
AppleAuth::Services signInServices(HostedServices& hosted) {
    AppleAuth::Services services;
    services.auth = &hosted.auth();
    services.appCheck = &hosted.appCheck();
    services.channel = &hosted.instanceChannel();
    // Empty: the desktop's browser.
    services.browser = hosted.browserOpener();
    services.prepareCallbackHandler = [scheme = hosted.config().urlScheme] {
        if (!websession::installSchemeHandler(scheme, QCoreApplication::applicationFilePath()))
            logLine(u"⚠️ [AppleAuth] Could not register the sign-in callback handler"_s);
    };
    return services;
}

} // namespace

VelmorDJHostApp::VelmorDJHostApp() {
    // 1. The delegate; the application state stays deferred.
    // 2. The hosted services' client from the shipped configuration file.
    hosted_ = std::make_unique<HostedServices>(config::loadServiceConfig(config::serviceConfigPath()));
    hosted_->start();
    // 3. App attestation through the platform's device-check factory, after the services exist.
    hosted_->appCheck().setProviderFactory(std::make_unique<appcheck::DeviceCheckProviderFactory>());
    // 4.
    logLine(
        u"🔐 App Check enabled with the DeviceCheck provider (desktop: debug token from the environment only)"_s);
    // 5. The database's persistent local cache, before anything reads or writes it.
    hosted_->setPersistentCacheDirectory(files::ensureApplicationFolder(u"FirestoreCache"_s));
    // 6.
    logLine(u"🔥 Hosted services configured for the desktop"_s);

    defaults_ = std::make_unique<settings::UserDefaults>(settings::UserDefaults::standardFilePath());
    settings::UserDefaults& defaults = *defaults_;
    preferences_ = std::make_unique<UserPreferences>(defaults, QDir::homePath());
    sharedPreferences_ = std::make_unique<SharedInstance<UserPreferences>>(*preferences_);
    scanner_ = std::make_unique<MusicLibraryScanner>(*preferences_, defaults);
    sharedScanner_ = std::make_unique<SharedInstance<MusicLibraryScanner>>(*scanner_);
    matchCache_ = std::make_unique<MatchCacheActor>(files::applicationFolderPath() + u"/MatchCache"_s);
    sharedMatchCache_ = std::make_unique<SharedInstance<MatchCacheActor>>(*matchCache_);
    savedChoices_ = std::make_unique<UserDefaultsActor>(defaults);
    sharedSavedChoices_ = std::make_unique<SharedInstance<UserDefaultsActor>>(*savedChoices_);

    // The playlist readers and their tokens, over the one network access manager.
    playlistSources_ = std::make_unique<PlaylistSources>(hosted_->network(), hosted_->config());
    sharedMusicTokens_ =
        std::make_unique<SharedInstance<MusicKitTokenProvider>>(playlistSources_->musicTokens());
    sharedSpotifyTokens_ =
        std::make_unique<SharedInstance<SpotifyImportTokenStore>>(playlistSources_->spotifyTokens());
    sharedSpotifyGrant_ =
        std::make_unique<SharedInstance<SpotifyClientCredentials>>(playlistSources_->spotifyGrant());

    // Matches made against an older library no longer serve once a scan completes; the DJ's
    // decisions on them are kept for the matching afresh.
    scanner_->setScanCompletedHandler([matchCache = matchCache_.get()] { return matchCache->clearAll(); });

    appDelegate_ = std::make_unique<AppDelegate>(applicationWindows(), &hosted_->auth(), [this] {
        // The daily update check; with force off the service skips it on a day one succeeded.
        if (preferencesServices_)
            preferencesServices_->updateService().checkForUpdates(false);
    });
}

VelmorDJHostApp::~VelmorDJHostApp() = default;

void VelmorDJHostApp::buildState() {
    appState_ = std::make_unique<MacAppState>(stateServices(*hosted_, *defaults_));
    sharedAppState_ = std::make_unique<SharedInstance<MacAppState>>(*appState_);
    appleAuth_ =
        std::make_unique<AppleAuth>(AppleAuth::settingsFrom(hosted_->config()), signInServices(*hosted_));
    sharedAppleAuth_ = std::make_unique<SharedInstance<AppleAuth>>(*appleAuth_);
    const config::ServiceConfig& config = hosted_->config();
    preferencesServices_ = std::make_unique<PreferencesServices>(PreferencesServices::Dependencies{
        *defaults_, playlistSources_->http(), hosted_->auth(), *appleAuth_, *preferences_, *scanner_,
        [hosted = hosted_.get()] { return hosted->firestore(); }, config.versionUrl.toString(),
        config.siteUrl, bundle::shortVersionString(), hosted_->browserOpener()});
    sharedUpdateService_ =
        std::make_unique<SharedInstance<AppUpdateService>>(preferencesServices_->updateService());
    filePanel_ = std::make_unique<QtAudioFilePanel>();
    savePanel_ = std::make_unique<QtExportSavePanel>();
    screens_ = std::make_unique<Screens>(Screens::Services{
        .appState = *appState_,
        .scanner = *scanner_,
        .matchCache = *matchCache_,
        .savedChoices = *savedChoices_,
        .filePanel = *filePanel_,
        .savePanel = *savePanel_,
        .network = &hosted_->network(),
        .joinPageBaseAddress = joinPageBaseAddress(hosted_->config().siteUrl),
        .playlistSources = playlistSources_.get(),
        .preferences = &preferencesServices_->environment(),
        .updates = &preferencesServices_->updateService(),
    });
}

void VelmorDJHostApp::start() {
    // The first scene's content reads the application state: it comes into being now.
    buildState();
    mainWindow_ = std::make_unique<MainWindow>(MainWindowView::Dependencies{
        *appState_, *appleAuth_, *preferences_, *scanner_, *screens_, hosted_->config().siteUrl});
    mainWindow_->resize(1200, 800);

    connect(appState_.get(), &MacAppState::showPreferencesChanged, this,
            &VelmorDJHostApp::showSettingsIfAsked);

    // A second start of the program: the reopen question.
    connect(&hosted_->instanceChannel(), &websession::InstanceChannel::activationRequested, this,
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
    MacAppState& state = *appState_;
    if (!state.showPreferences()) {
        return;
    }
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindow>(*screens_);
    }
    settingsWindow_->present();
    // Taken: the next "Preferences..." sets it again.
    state.setShowPreferences(false);
}

} // namespace velmor
