#include "preferences/AccountDeletion.h"

#include "appstate/AppleAuth.h"
#include "backend/ClientCall.h"
#include "backend/FirestoreCalls.h"
#include "backend/FirestoreService.h"
#include "platform/async/GiveWay.h"
#include "platform/auth/AuthClient.h"
#include "platform/auth/AuthErrors.h"
#include "platform/firestore/Client.h"
#include "platform/log/Log.h"
#include "preferences/DocumentRemoval.h"
#include "preferences/FailureText.h"

#include <QPointer>
#include <chrono>
#include <unordered_set>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QCoro::Task<std::vector<firestore::DocumentSnapshot>> readAll(std::shared_ptr<firestore::Client> db,
                                                              firestore::Query query) {
    auto result = co_await runQueryOnce(db, std::move(query));
    if (!result)
        throw toDomainError(result.error());
    std::vector<firestore::DocumentSnapshot> documents = std::move(result.value().documents);
    co_return documents;
}

// Built outside the coroutines: g++ 12 mishandles braced lists and literals in their frames.
DomainError requestsKeptArriving() {
    return DomainError(
        u"AccountDeletion"_s, 1,
        u"New requests kept arriving while the events were being deleted. Please try again."_s);
}
std::vector<firestore::DocumentSnapshot> only(const firestore::DocumentSnapshot& event) {
    return std::vector<firestore::DocumentSnapshot>(1, event);
}

// Whether the event is still in its owner's lists: not soft-deleted yet.
bool isListed(const firestore::DocumentSnapshot& event) {
    return event.data.contains("ownerUid");
}

// The program's soft deletion, by the DJ: the event leaves the DJ's lists, and its former owner
// may still delete its requests and the event itself.
QCoro::Task<void> softDelete(std::shared_ptr<firestore::Client> db, firestore::DocumentSnapshot event,
                             QString uid) {
    // Built before the call: g++ 12 mishandles temporaries held across a co_await.
    firestore::Write write = FirestoreService::softDeletion(QString::fromStdString(event.id), uid);
    const auto result = co_await commitOnce(db, std::move(write));
    if (!result)
        throw toDomainError(result.error());
}

// Deletes the requests the events hold now, of both kinds (the top-level ones naming the
// event, the event's own); how many there were.
QCoro::Task<std::size_t> removeRequestsFound(std::shared_ptr<firestore::Client> db,
                                             std::vector<firestore::DocumentSnapshot> events) {
    std::size_t found = 0;
    for (const firestore::DocumentSnapshot& event : events) {
        const auto topLevel =
            co_await readAll(db, firestore::Query("requests").whereEqual("eventId", event.id));
        for (const firestore::DocumentSnapshot& request : topLevel)
            co_await removeDocument(db, request.path);
        const auto own = co_await readAll(db, firestore::Query(event.path + "/requests"));
        for (const firestore::DocumentSnapshot& request : own)
            co_await removeDocument(db, request.path);
        found += topLevel.size() + own.size();
    }
    co_return found;
}

// Looks again after every look that found requests, until one finds none: another machine
// of the DJ may be importing into the events meanwhile. Requests that keep arriving through
// every look stop the deletion.
QCoro::Task<void> removeRequests(std::shared_ptr<firestore::Client> db,
                                 std::vector<firestore::DocumentSnapshot> events) {
    for (int look = 0; look < AccountDeletion::maxLooks; ++look) {
        const std::size_t found = co_await removeRequestsFound(db, events);
        if (found == 0)
            co_return;
    }
    throw requestsKeptArriving();
}

// Everything of the user in the database, then the user. Throws the first failure. False
// when the authentication service no longer had the user (deleted on another machine).
QCoro::Task<bool> removeAccount(std::shared_ptr<firestore::Client> db, QPointer<auth::AuthClient> auth,
                                QString uid) {
    const std::string owner = uid.toStdString();
    std::vector<firestore::DocumentSnapshot> events =
        co_await readAll(db, firestore::Query("events").whereEqual("ownerUid", owner));
    const auto softDeleted = co_await readAll(
        db, firestore::Query("events").whereEqual(FirestoreService::formerOwnerField, owner));
    // An event can be in both (soft-deleted between the two reads, or carrying both fields):
    // each is removed once.
    std::unordered_set<std::string> ids;
    for (const firestore::DocumentSnapshot& event : events)
        ids.insert(event.id);
    for (const firestore::DocumentSnapshot& event : softDeleted) {
        if (ids.insert(event.id).second)
            events.push_back(event);
    }
    // Each event first leaves the DJ's lists on every machine (another one importing into it
    // stops), then loses its requests; the documents go only at the end, since the former
    // owner may delete an event's requests only while its document is there. A failure
    // part-way leaves the events reached hidden, and the next deletion finds them by their
    // former owner. The settle time counts from the start when every event was soft-deleted
    // before: maybe by an attempt a moment ago.
    auto lastSoftDeletion = std::chrono::steady_clock::now();
    for (const firestore::DocumentSnapshot& event : events) {
        if (isListed(event)) {
            co_await softDelete(db, event, uid);
            lastSoftDeletion = std::chrono::steady_clock::now();
        }
        co_await removeRequests(db, only(event));
    }
    if (!events.empty()) {
        // The track another machine had on its way when its event left the list is still
        // written by the backend: one more look at every event's requests once that has had
        // time to land, then the events themselves.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            AccountDeletion::settleTime - (std::chrono::steady_clock::now() - lastSoftDeletion));
        if (left.count() > 0)
            co_await cancellableSleep(left, CancellationToken());
        co_await removeRequests(db, events);
        for (const firestore::DocumentSnapshot& event : events)
            co_await removeDocument(db, event.path);
    }

    // A missing or undeletable user document does not stop the deletion.
    co_await commitOnce(db, firestore::Write::remove("users/" + owner));

    // The authentication service deletes its current user: that must still be this one.
    if (!auth || !auth->currentUser() || auth->currentUser()->uid != uid)
        throw DomainError(errordomain::auth, auth::code::userNotFound,
                          u"The signed-in user changed while the account was being deleted."_s);
    const bool deletedNow = co_await auth->deleteUser();
    co_return deletedNow;
}

} // namespace

AccountDeletion::AccountDeletion(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

QCoro::Task<void> AccountDeletion::deleteAccount() {
    const std::optional<auth::User> user = services_.auth.currentUser();
    if (!user || isDeleting_)
        co_return;
    setIsDeleting(true);

    QPointer<AccountDeletion> self(this);
    std::exception_ptr failure;
    bool deletedNow = true;
    try {
        deletedNow = co_await removeAccount(services_.database(), QPointer<auth::AuthClient>(&services_.auth),
                                            user->uid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        setDeleteError(failureText(u"delete account"_s, failure));
        setIsDeleting(false);
        co_return;
    }
    logLine(u"✅ Account deleted successfully"_s);
    // Deleted on another machine already: what was left of it is gone now, and the DJ reads
    // why the sign-in screen is back.
    if (deletedNow)
        services_.appleAuth.signOut();
    else
        services_.appleAuth.signOut(u"Signed out: Your account has been deleted."_s);
    setIsDeleting(false);
}

void AccountDeletion::clearError() {
    setDeleteError(std::nullopt);
}

void AccountDeletion::setIsDeleting(bool deleting) {
    if (isDeleting_ == deleting)
        return;
    isDeleting_ = deleting;
    Q_EMIT isDeletingChanged();
}

void AccountDeletion::setDeleteError(std::optional<QString> error) {
    if (deleteError_ == error)
        return;
    deleteError_ = std::move(error);
    Q_EMIT deleteErrorChanged();
}

} // namespace velmor
