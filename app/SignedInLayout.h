#pragma once

#include "app/Alert.h"

#include <QPointer>
#include <QWidget>
#include <optional>

namespace velmor {

class MacAppState;
class AppleAuth;
class UserPreferences;
class MusicLibraryScanner;
class SidebarView;
class DetailView;
class SheetPresenter;
class Screens;

// The signed-in face of the main window: sidebar, divider and detail pane, with the sheets
// the state's flags open, the first-run setup and the "Error" alert. Built anew on every
// sign-in; its sheets and alert go with it.
class SignedInLayout : public QWidget {
    Q_OBJECT
public:
    SignedInLayout(MacAppState& appState, AppleAuth& appleAuth, UserPreferences& preferences,
                   MusicLibraryScanner& scanner, const Screens& screens, QWidget* parent = nullptr);

    SidebarView* sidebar() const { return sidebar_; }
    DetailView* detail() const { return detail_; }

    bool showSetup() const { return showSetup_; }
    bool showError() const { return showError_; }
    Alert* errorAlert() const { return errorAlert_; }

    // The sheet of each flag while presented (null otherwise).
    QWidget* newEventOptionsSheet() const;
    QWidget* createEventSheet() const;
    QWidget* importPlaylistSheet() const;
    QWidget* importM3U8Sheet() const;
    QWidget* importSpotifySheet() const;
    QWidget* setupSheet() const;

    // Runs each time the layout comes on screen: opens the setup when there is no music
    // folder, no library cache and no scan running, and opens it on the scan of all the
    // DJ's folders when there are folders but no library was ever made from them.
    void checkFirstRun();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void errorMessageChanged();
    void setShowError(bool show);
    void setShowSetup(bool show);

    MacAppState& appState_;
    UserPreferences& preferences_;
    MusicLibraryScanner& scanner_;
    SidebarView* sidebar_;
    DetailView* detail_;
    SheetPresenter* chooser_;
    SheetPresenter* createEvent_;
    SheetPresenter* importPlaylist_;
    SheetPresenter* importM3U8_;
    SheetPresenter* importSpotify_;
    SheetPresenter* setup_;
    bool showSetup_ = false;
    bool scanMusicFolders_ = false; // the next setup sheet scans the DJ's folders
    bool showError_ = false;
    std::optional<QString> lastMessage_;
    QPointer<Alert> errorAlert_;
    bool firstShown_ = false;
};

} // namespace velmor
