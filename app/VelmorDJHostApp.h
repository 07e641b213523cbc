#pragma once

#include <QObject>
#include <memory>

namespace velmor {

class AppDelegate;
class AppUpdateService;
class AppleAuth;
class HostedServices;
class MacAppState;
class MainWindow;
class MatchCacheActor;
class MusicKitTokenProvider;
class MusicLibraryScanner;
class PlaylistSources;
class PreferencesServices;
class QtAudioFilePanel;
class QtExportSavePanel;
class Screens;
class SettingsWindow;
class SpotifyClientCredentials;
class SpotifyImportTokenStore;
class UserDefaultsActor;
class UserPreferences;
namespace settings {
class UserDefaults;
}
template <typename T> class SharedInstance;

// The application description and its one composition root: it builds the services once
// (in a fixed order: the services' client from the configuration file, the attestation
// provider factory, the database's persistent cache, the user defaults, the music library,
// the match cache, the saved choices and the playlist sources), then the scenes (the main
// window and the settings window), and hands the launch to the delegate. Everything below
// receives what it works with by reference; the process-wide shared() accessors read what
// this object built, for as long as it lives. The application state, the sign-in object and
// the preferences' services come into being with the first scene. Destroyed at the
// program's end, it leaves the user defaults and the match cache with their waiting writes
// done.
class VelmorDJHostApp : public QObject {
    Q_OBJECT
public:
    // The start-up steps; throws std::runtime_error when the configuration file is unusable.
    VelmorDJHostApp();
    ~VelmorDJHostApp() override;

    // Builds the scenes, answers second starts, and runs the launch on the next turn.
    void start();

    AppDelegate& delegate() const { return *appDelegate_; }
    HostedServices& hostedServices() const { return *hosted_; }
    MainWindow* mainWindow() const { return mainWindow_.get(); }

private:
    void buildState();
    void reopen();
    void showSettingsIfAsked();

    // Declared in building order: each goes after everything it works with, and each
    // registration after its object, so that they end the other way round.
    std::unique_ptr<HostedServices> hosted_;
    std::unique_ptr<settings::UserDefaults> defaults_;
    std::unique_ptr<UserPreferences> preferences_;
    std::unique_ptr<SharedInstance<UserPreferences>> sharedPreferences_;
    std::unique_ptr<MusicLibraryScanner> scanner_;
    std::unique_ptr<SharedInstance<MusicLibraryScanner>> sharedScanner_;
    std::unique_ptr<MatchCacheActor> matchCache_;
    std::unique_ptr<SharedInstance<MatchCacheActor>> sharedMatchCache_;
    std::unique_ptr<UserDefaultsActor> savedChoices_;
    std::unique_ptr<SharedInstance<UserDefaultsActor>> sharedSavedChoices_;
    std::unique_ptr<PlaylistSources> playlistSources_;
    std::unique_ptr<SharedInstance<MusicKitTokenProvider>> sharedMusicTokens_;
    std::unique_ptr<SharedInstance<SpotifyImportTokenStore>> sharedSpotifyTokens_;
    std::unique_ptr<SharedInstance<SpotifyClientCredentials>> sharedSpotifyGrant_;
    std::unique_ptr<AppDelegate> appDelegate_;
    std::unique_ptr<MacAppState> appState_;
    std::unique_ptr<SharedInstance<MacAppState>> sharedAppState_;
    std::unique_ptr<AppleAuth> appleAuth_;
    std::unique_ptr<SharedInstance<AppleAuth>> sharedAppleAuth_;
    std::unique_ptr<PreferencesServices> preferencesServices_;
    std::unique_ptr<SharedInstance<AppUpdateService>> sharedUpdateService_;
    std::unique_ptr<QtAudioFilePanel> filePanel_;
    std::unique_ptr<QtExportSavePanel> savePanel_;
    std::unique_ptr<Screens> screens_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
};

} // namespace velmor
