#pragma once

#include "appstate/SidebarItem.h"
#include "backend/Event.h"
#include "platform/async/CancellationToken.h"
#include "platform/auth/UserSession.h"
#include "platform/firestore/ListenerRegistration.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

class FirestoreService;
namespace auth {
class AuthClient;
}
namespace settings {
class UserDefaults;
}

// The single observable state of the application: the one FirestoreService, the signed-in
// user, the DJ's live events, the navigation selection and the flags that open the
// event-creation sheets. Every property announces its changes; screens observe them and
// write the selection and the sheet flags. Main-thread only.
class MacAppState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<velmor::Event> selectedEvent READ selectedEvent WRITE setSelectedEvent NOTIFY
                   selectedEventChanged)
    Q_PROPERTY(QList<velmor::Event> myEvents READ myEvents NOTIFY myEventsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY
                   errorMessageChanged)
    Q_PROPERTY(bool showNewEventOptions READ showNewEventOptions WRITE setShowNewEventOptions NOTIFY
                   showNewEventOptionsChanged)
    Q_PROPERTY(
        bool showCreateEvent READ showCreateEvent WRITE setShowCreateEvent NOTIFY showCreateEventChanged)
    Q_PROPERTY(bool showImportPlaylist READ showImportPlaylist WRITE setShowImportPlaylist NOTIFY
                   showImportPlaylistChanged)
    Q_PROPERTY(bool showImportM3U8 READ showImportM3U8 WRITE setShowImportM3U8 NOTIFY showImportM3U8Changed)
    Q_PROPERTY(bool showImportSpotifyPlaylist READ showImportSpotifyPlaylist WRITE
                   setShowImportSpotifyPlaylist NOTIFY showImportSpotifyPlaylistChanged)
    Q_PROPERTY(
        bool showPreferences READ showPreferences WRITE setShowPreferences NOTIFY showPreferencesChanged)
    Q_PROPERTY(std::optional<velmor::SidebarItem> sidebarSelection READ sidebarSelection WRITE
                   setSidebarSelection NOTIFY sidebarSelectionChanged)
    Q_PROPERTY(std::optional<velmor::auth::User> currentUser READ currentUser NOTIFY currentUserChanged)
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QString deviceId READ deviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(bool isDatabaseOffline READ isDatabaseOffline NOTIFY isDatabaseOfflineChanged)
    Q_PROPERTY(bool eventsLoadFailed READ eventsLoadFailed NOTIFY eventsLoadFailedChanged)

public:
    // What the state works with: the composition root builds them from the hosted
    // services; tests and tools hand in their own.
    struct Services {
        auth::AuthClient* auth = nullptr;
        // The user defaults holding "MacAppDeviceId".
        settings::UserDefaults* defaults = nullptr;
        // Makes the one FirestoreService; called once by the constructor, after the device
        // id is known, with a provider of that id.
        std::function<std::unique_ptr<FirestoreService>(std::function<QString()> deviceId)>
            makeFirestoreService;
    };

    // The process-wide instance: the one the application's composition root built.
    static MacAppState& shared();

    explicit MacAppState(Services services, QObject* parent = nullptr);
    ~MacAppState() override;

    FirestoreService& firestoreService() const { return *firestoreService_; }

    const std::optional<Event>& selectedEvent() const { return selectedEvent_; }
    const QList<Event>& myEvents() const { return myEvents_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool showNewEventOptions() const { return showNewEventOptions_; }
    bool showCreateEvent() const { return showCreateEvent_; }
    bool showImportPlaylist() const { return showImportPlaylist_; }
    bool showImportM3U8() const { return showImportM3U8_; }
    bool showImportSpotifyPlaylist() const { return showImportSpotifyPlaylist_; }
    bool showPreferences() const { return showPreferences_; }
    const std::optional<SidebarItem>& sidebarSelection() const { return sidebarSelection_; }
    const std::optional<auth::User>& currentUser() const { return currentUser_; }
    bool isSignedIn() const { return isSignedIn_; }
    const QString& deviceId() const { return deviceId_; }
    // The database is out of reach and its reconnect pending (FirestoreService::observeOffline):
    // what the screens show is the last they received.
    bool isDatabaseOffline() const { return isDatabaseOffline_; }
    // The database refused the listen of the DJ's events: myEvents is the last list it
    // brought, and the listen is tried again; false once a list comes again.
    bool eventsLoadFailed() const { return eventsLoadFailed_; }

    void setSelectedEvent(std::optional<Event> event);
    void setErrorMessage(std::optional<QString> message);
    void setShowNewEventOptions(bool show);
    void setShowCreateEvent(bool show);
    void setShowImportPlaylist(bool show);
    void setShowImportM3U8(bool show);
    void setShowImportSpotifyPlaylist(bool show);
    void setShowPreferences(bool show);
    void setSidebarSelection(std::optional<SidebarItem> selection);

    // selectedEvent = the event, sidebarSelection = that event.
    void selectEvent(const Event& event);
    // Creates an event and selects it; a failure lands in errorMessage. Never throws.
    QCoro::Task<void> createEvent(QString name, bool cleanOnly, std::optional<QString> eventType);
    // Soft-deletes an event; a failure lands in errorMessage. Never throws.
    QCoro::Task<void> deleteEvent(Event event);

    // (Re)starts the task that keeps myEvents live for the current user.
    void startEventsListener();
    // The authentication listener's work for a reported user (or none).
    void handleAuthStateChange(std::optional<auth::User> user);
    // The stored "MacAppDeviceId", or a new UUID text stored there.
    QString loadOrCreateDeviceId();

Q_SIGNALS:
    void selectedEventChanged();
    void myEventsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void showNewEventOptionsChanged();
    void showCreateEventChanged();
    void showImportPlaylistChanged();
    void showImportM3U8Changed();
    void showImportSpotifyPlaylistChanged();
    void showPreferencesChanged();
    void sidebarSelectionChanged();
    void currentUserChanged();
    void isSignedInChanged();
    void deviceIdChanged();
    void isDatabaseOfflineChanged();
    void eventsLoadFailedChanged();

private:
    void setMyEvents(QList<Event> events);
    void setIsLoading(bool loading);
    void setCurrentUser(std::optional<auth::User> user);
    void setIsSignedIn(bool signedIn);
    void setEventsLoadFailed(bool failed);
    void stopEventsListener();
    QCoro::Task<void> runEventsListener(CancellationToken token);

    Services services_;
    std::unique_ptr<FirestoreService> firestoreService_;
    std::optional<Event> selectedEvent_;
    QList<Event> myEvents_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    bool showNewEventOptions_ = false;
    bool showCreateEvent_ = false;
    bool showImportPlaylist_ = false;
    bool showImportM3U8_ = false;
    bool showImportSpotifyPlaylist_ = false;
    bool showPreferences_ = false;
    std::optional<SidebarItem> sidebarSelection_ = SidebarItem::allEvents();
    // The selected event while no list of the DJ's events has held it yet (one just created):
    // a list that was on its way before it existed does not take it for deleted.
    std::optional<QString> selectionNotYetListed_;
    std::optional<auth::User> currentUser_;
    bool isSignedIn_ = false;
    QString deviceId_;
    bool isDatabaseOffline_ = false;
    bool eventsLoadFailed_ = false;
    firestore::ListenerRegistration offlineRegistration_;
    // The running events task is cancelled through its token.
    std::optional<CancellationToken> eventsListenerTask_;
    std::optional<quint64> authStateHandle_;
};

} // namespace velmor
