/*
 * Sets up a signed-in DJ for the account deletion tests. It makes a fresh project under the tree's
 * rules and an auth client on the Authentication emulator, signed in with an unsigned Apple token.
 * It adds owner access for setting up and reading documents, and a database client acting as the
 * DJ. AccountDeletion gets its database from a lambda returning db at each call. put, exists and
 * userExists reach the stack directly rather than through the client under test.
 */
#include "tests/preferences/stack/DeletionFixture.h"

#include "platform/auth/MemorySessionStore.h"
#include "tests/backend/fixtures/BackendStack.h"
#include "tests/support/HttpJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace velmor::test {

DeletionFixture::DeletionFixture() : projectId(devstack::freshProjectId()) {
    setRules(projectId, devstackRules());
    // The value is in milliseconds: one minute before a transfer is aborted.
    network.setTransferTimeout(60'000);
    const QString base = u"http://"_s + devstack::authHost();
    auth = std::make_shared<auth::AuthClient>(
        auth::AuthEndpoints{QUrl(base + u"/identitytoolkit.googleapis.com"_s),
                            QUrl(base + u"/securetoken.googleapis.com"_s), u"test-api-key"_s},
        network, std::make_unique<auth::MemorySessionStore>());
    // A fresh subject per fixture makes each test's DJ a separate emulator user; the first 12 of
    // the UUID's 32 hex digits are kept.
    const QString subject = u"deletion-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    run(auth->signIn({devstack::unsignedAppleIdToken(subject, {}), {}}));
    uid = auth->currentUser()->uid;
    // Kept so userExists can still ask about this user after the account is deleted.
    idToken = *run(auth->idToken(false));
    appleAuth = std::make_unique<AppleAuth>(AppleAuth::Settings{}, AppleAuth::Services{auth.get()});
    owner = makeOwnerClient(projectId);
    // Built from an unsigned token for the uid, not from the auth client's session.
    db = as(uid);
    deletion = std::make_unique<AccountDeletion>(
        AccountDeletion::Services{*auth, *appleAuth, [this] { return db; }});
}

DeletionFixture::~DeletionFixture() = default;

std::shared_ptr<firestore::Client> DeletionFixture::as(const QString& user) const {
    const QString token = devstack::unsignedIdToken(user);
    return makeClient(projectId, [token] { return std::optional<QString>(token); }).client;
}

void DeletionFixture::put(const std::string& path,
                          std::initializer_list<std::pair<const std::string, firestore::Value>> fields) {
    putDocument(*owner, path, firestore::MapValue(fields));
}

bool DeletionFixture::exists(const std::string& path) const {
    return readDocument(*owner, path).exists;
}

bool DeletionFixture::userExists(const QString& token) const {
    const QUrl lookup(u"http://"_s + devstack::authHost() +
                      u"/identitytoolkit.googleapis.com/v1/accounts:lookup?key=test-api-key"_s);
    const auto response = httpCall("POST", lookup, QJsonDocument(QJsonObject{{u"idToken"_s, token}}).toJson(),
                                   {{"Content-Type", "application/json"}});
    // True only for a 200 answer with a non-empty users array; any other status, or a missing or
    // empty array, gives false.
    return response.status == 200 && !response.json().object().value(u"users"_s).toArray().isEmpty();
}

} // namespace velmor::test
