#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor {

class AppleAuth;
namespace auth {
class AuthClient;
}
namespace firestore {
class Client;
}

// Deletes the DJ's account: every event the DJ owns or soft-deleted, the requests of each
// (the top-level "requests" of the event and the event's own "requests"), the user's
// document in "users" and the authentication user, one call after the other; then signs
// out. Each event is first soft-deleted (it leaves the DJ's lists on every machine, and an
// import into it there stops), then its requests go until a look finds none left; after
// the last event one more look at all their requests catches what another machine of the
// DJ still had on its way, and only then do the event documents go. An account the
// service no longer has (deleted on another machine) counts as deleted once the rest is
// gone; the sign-in screen then says so. Kept once for the process, so the deletion goes
// on when the page that started it closes, and every account page shows the same running
// and failed state. A failure stops the deletion where it is, is logged and kept in
// deleteError until dismissed; what was deleted before it stays deleted, and the events
// reached stay soft-deleted for the next deletion to find. Main thread only.
class AccountDeletion final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY isDeletingChanged)
    Q_PROPERTY(std::optional<QString> deleteError READ deleteError NOTIFY deleteErrorChanged)

public:
    struct Services {
        auth::AuthClient& auth; // whose current user is deleted
        AppleAuth& appleAuth;   // signs out once the account is gone
        // The application's database client (the one the rest of the program uses).
        std::function<std::shared_ptr<firestore::Client>()> database;
    };

    // Looks at an event's requests: each one deletes what it found; when the last still
    // finds some, the deletion stops.
    static constexpr int maxLooks = 10;
    // From the last event's soft deletion to the last look at the requests: time for another
    // machine importing into an event to see it leave the list, and for the track it had on
    // its way to be written.
    static constexpr std::chrono::seconds settleTime{10};

    explicit AccountDeletion(Services services, QObject* parent = nullptr);

    bool isDeleting() const { return isDeleting_; }
    const std::optional<QString>& deleteError() const { return deleteError_; }

    // Without a current user of the authentication service, or while a deletion runs,
    // does nothing. Never throws.
    QCoro::Task<void> deleteAccount();
    // The "Error" alert's "OK".
    void clearError();

Q_SIGNALS:
    void isDeletingChanged();
    void deleteErrorChanged();

private:
    void setIsDeleting(bool deleting);
    void setDeleteError(std::optional<QString> error);

    Services services_;
    bool isDeleting_ = false;
    std::optional<QString> deleteError_;
};

} // namespace velmor
