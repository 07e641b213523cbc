/*
 * Builds the signed-in screen as one row: the sidebar at a fixed 220 pixels, a vertical divider,
 * and the detail pane taking the rest. Six SheetPresenter objects each get a flag reader, a flag
 * writer and a sheet factory. Five of them read flags of the application state and are resynced by
 * its change signals. The setup sheet reads this layout's own showSetup_ flag and is synced
 * through setShowSetup. The first show syncs the state's sheets and runs the first-run check,
 * which a change in the scanner's cache loading repeats while the layout is visible; the error
 * alert is built when the state's message appears and torn down when it clears.
 */
#include "app/SignedInLayout.h"

#include "app/Alert.h"
#include "app/CreateEventSheet.h"
#include "app/DetailView.h"
#include "app/NewEventOptionsSheet.h"
#include "app/Screens.h"
#include "app/SheetPresenter.h"
#include "app/SidebarView.h"
#include "appstate/MacAppState.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "library/setup/FirstRunSetup.h"
#include "library/setup/SetupView.h"
#include "platform/log/Log.h"
#include "platform/style/Look.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

SignedInLayout::SignedInLayout(MacAppState& appState, AppleAuth& appleAuth, UserPreferences& preferences,
                               MusicLibraryScanner& scanner, const Screens& screens, QWidget* parent)
    : QWidget(parent), appState_(appState), preferences_(preferences), scanner_(scanner) {
    style::applyTint(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new SidebarView(appState_, appleAuth, this);
    sidebar_->setFixedWidth(220);
    row->addWidget(sidebar_);
    row->addWidget(style::divider(Qt::Vertical, this));
    detail_ = new DetailView(appState_, appleAuth, screens, this);
    // The stretch factor 1 gives the detail pane all width left after the 220-pixel sidebar and
    // the divider.
    row->addWidget(detail_, 1);

    // The lambdas capture a raw pointer to the state, so the state must outlive every presenter
    // built here.
    MacAppState* state = &appState_;
    chooser_ = new SheetPresenter(
        this, [state] { return state->showNewEventOptions(); },
        [state](bool v) { state->setShowNewEventOptions(v); },
        [state](QWidget* host) { return new NewEventOptionsSheet(*state, host); });
    createEvent_ = new SheetPresenter(
        this, [state] { return state->showCreateEvent(); }, [state](bool v) { state->setShowCreateEvent(v); },
        [state](QWidget* host) { return new CreateEventSheet(*state, host); });
    importPlaylist_ = new SheetPresenter(
        this, [state] { return state->showImportPlaylist(); },
        [state](bool v) { state->setShowImportPlaylist(v); },
        [shown = &screens](QWidget* host) {
            return shown->importSheet(Screens::ImportKind::appleMusicPlaylist, host);
        });
    importM3U8_ = new SheetPresenter(
        this, [state] { return state->showImportM3U8(); }, [state](bool v) { state->setShowImportM3U8(v); },
        [shown = &screens](QWidget* host) {
            return shown->importSheet(Screens::ImportKind::m3u8File, host);
        });
    importSpotify_ = new SheetPresenter(
        this, [state] { return state->showImportSpotifyPlaylist(); },
        [state](bool v) { state->setShowImportSpotifyPlaylist(v); },
        [shown = &screens](QWidget* host) {
            return shown->importSheet(Screens::ImportKind::spotifyPlaylist, host);
        });
    setup_ = new SheetPresenter(
        this, [this] { return showSetup_; }, [this](bool v) { setShowSetup(v); },
        [this](QWidget* host) {
            auto* setup = new SetupView(scanner_, preferences_, host);
            // Reading and clearing the flag in one step means only the first setup sheet built
            // after a scan request starts the scan; later setup sheets open without it.
            if (std::exchange(scanMusicFolders_, false)) {
                setup->scanMusicFolders();
            }
            return setup;
        });

    // No connection exists for the setup presenter: setShowSetup calls its sync directly.
    connect(state, &MacAppState::showNewEventOptionsChanged, chooser_, &SheetPresenter::sync);
    connect(state, &MacAppState::showCreateEventChanged, createEvent_, &SheetPresenter::sync);
    connect(state, &MacAppState::showImportPlaylistChanged, importPlaylist_, &SheetPresenter::sync);
    connect(state, &MacAppState::showImportM3U8Changed, importM3U8_, &SheetPresenter::sync);
    connect(state, &MacAppState::showImportSpotifyPlaylistChanged, importSpotify_, &SheetPresenter::sync);

    // A library cache file read only after the layout came up may turn out to hold nothing.
    connect(&scanner_, &MusicLibraryScanner::isLoadingCacheChanged, this, [this] {
        // Before the first show this is skipped, since showEvent runs the same check then.
        if (isVisible())
            checkFirstRun();
    });

    // The alert follows changes of the message only: one already present now stays silent.
    lastMessage_ = appState_.errorMessage();
    // errorMessageChanged compares against lastMessage_, so a signal carrying the same message as
    // before opens nothing.
    connect(state, &MacAppState::errorMessageChanged, this, &SignedInLayout::errorMessageChanged);
}

QWidget* SignedInLayout::newEventOptionsSheet() const {
    return chooser_->sheet();
}
QWidget* SignedInLayout::createEventSheet() const {
    return createEvent_->sheet();
}
QWidget* SignedInLayout::importPlaylistSheet() const {
    return importPlaylist_->sheet();
}
QWidget* SignedInLayout::importM3U8Sheet() const {
    return importM3U8_->sheet();
}
QWidget* SignedInLayout::importSpotifySheet() const {
    return importSpotify_->sheet();
}
QWidget* SignedInLayout::setupSheet() const {
    return setup_->sheet();
}

void SignedInLayout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show syncs and checks; later shows only run the base handler.
    if (firstShown_) {
        return;
    }
    firstShown_ = true;
    // Flags set while signed out open their sheets now.
    for (SheetPresenter* presenter : {chooser_, createEvent_, importPlaylist_, importM3U8_, importSpotify_}) {
        presenter->sync();
    }
    checkFirstRun();
}

void SignedInLayout::checkFirstRun() {
    // When the full first-run setup is needed it returns here, leaving scanMusicFolders_ false, so
    // that sheet opens without starting a scan.
    if (firstRunSetupNeeded(preferences_, scanner_)) {
        setShowSetup(true);
        return;
    }
    // Folders adopted on a first run skip the chooser, not the scan: without it every
    // request would find nothing in a library that was never read.
    if (musicFoldersNeedScan(preferences_, scanner_)) {
        for (const QUrl& folder : preferences_.musicDirectories())
            logLine(u"🎵 Music folder not scanned yet, scanning it now: "_s +
                    UserPreferences::folderPath(folder));
        // The flag is set before setShowSetup so that it is already in place if the sync builds
        // the sheet.
        scanMusicFolders_ = true;
        setShowSetup(true);
    }
}

void SignedInLayout::setShowSetup(bool show) {
    // The flag is stored before the sync because the presenter reads it through the getter lambda.
    showSetup_ = show;
    setup_->sync();
}

void SignedInLayout::errorMessageChanged() {
    const std::optional<QString>& message = appState_.errorMessage();
    // Both optionals are compared by value: nullopt to nullopt or "A" to "A" returns here, "A" to
    // "B" reopens the alert with the new text, and "A" to nullopt closes it.
    if (message == lastMessage_) {
        return;
    }
    lastMessage_ = message;
    setShowError(message.has_value());
}

void SignedInLayout::setShowError(bool show) {
    showError_ = show;
    if (show) {
        // One alert is kept and reused while it lives; the QPointer turns null if the alert is
        // destroyed elsewhere, and a new one is made on the next error.
        if (!errorAlert_) {
            errorAlert_ = new Alert(u"Error"_s, this);
            // The local alert goes first, so if the state then reports the cleared message,
            // setShowError(false) finds no alert and does nothing.
            connect(errorAlert_, &Alert::okPressed, this, [this] {
                setShowError(false);
                appState_.setErrorMessage(std::nullopt);
            });
        }
        errorAlert_->setMessage(appState_.errorMessage().value_or(QString()));
        errorAlert_->open();
    } else if (errorAlert_) {
        // The member is cleared before hiding, and deletion is deferred, because this path can run
        // inside the alert's own okPressed handler.
        Alert* alert = errorAlert_;
        errorAlert_ = nullptr;
        alert->hide();
        alert->deleteLater();
    }
}

} // namespace velmor
