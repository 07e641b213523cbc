#include "preferences/AccountDeletion.h"

#include "appstate/AppleAuth.h"
#include "backend/ClientCall.h"
#include "backend/FirestoreCalls.h"
#include "backend/FirestoreService.h"
#include "platform/auth/AuthClient.h"
#include "platform/auth/AuthErrors.h"
#include "platform/firestore/Client.h"
#include "platform/log/Log.h"
#include "preferences/DocumentRemoval.h"
#include "preferences/FailureText.h"

#include <QPointer>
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

// One event: its top-level requests, its own requests, then the event document.
QCoro::Task<void> removeEvent(std::shared_ptr<firestore::Client> db, firestore::DocumentSnapshot event) {
    const auto topLevel = co_await readAll(db, firestore::Query("requests").whereEqual("eventId", event.id));
    for (const firestore::DocumentSnapshot& request : topLevel)
        co_await removeDocument(db, request.path);
    const auto own = co_await readAll(db, firestore::Query(event.path + "/requests"));
    for (const firestore::DocumentSnapshot& request : own)
        co_await removeDocument(db, request.path);
    co_await removeDocument(db, event.path);
}

// Everything of the user in the database, then the user. Throws the first failure.
QCoro::Task<void> removeAccount(std::shared_ptr<firestore::Client> db, QPointer<auth::AuthClient> auth,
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
    for (const firestore::DocumentSnapshot& event : events)
        co_await removeEvent(db, event);

    // A missing or undeletable user document does not stop the deletion.
    co_await commitOnce(db, firestore::Write::remove("users/" + owner));

    // The authentication service deletes its current user: that must still be this one.
    if (!auth || !auth->currentUser() || auth->currentUser()->uid != uid)
        throw DomainError(errordomain::auth, auth::code::userNotFound,
                          u"The signed-in user changed while the account was being deleted."_s);
    co_await auth->deleteUser();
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
    try {
        co_await removeAccount(services_.database(), QPointer<auth::AuthClient>(&services_.auth), user->uid);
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
    services_.appleAuth.signOut();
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
