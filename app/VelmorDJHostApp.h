#pragma once

#include <QObject>
#include <memory>

namespace velmor {

class AppDelegate;
class MainWindow;
class SettingsWindow;
class MacAppState;
class PlaylistSources;
class PreferencesServices;

// The application description: configures the hosted services (in a fixed order: the
// services' client from the configuration file, the attestation provider factory, the
// database's persistent cache), then builds the scenes (the main window and the settings
// window) and hands the launch to the delegate. The application state comes into being
// only when the first scene content reads it.
class VelmorDJHostApp : public QObject {
    Q_OBJECT
public:
    // The start-up steps; throws std::runtime_error when the configuration file is unusable.
    VelmorDJHostApp();
    ~VelmorDJHostApp() override;

    // Builds the scenes, answers second starts, and runs the launch on the next turn.
    void start();

    AppDelegate& delegate() const { return *appDelegate_; }
    MainWindow* mainWindow() const { return mainWindow_.get(); }

private:
    MacAppState& appState(); // deferred: MacAppState::shared() on first access
    void reopen();
    void showSettingsIfAsked();

    std::unique_ptr<AppDelegate> appDelegate_;
    std::unique_ptr<PlaylistSources> playlistSources_;
    MacAppState* appState_ = nullptr;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<PreferencesServices> preferences_;
};

} // namespace velmor
