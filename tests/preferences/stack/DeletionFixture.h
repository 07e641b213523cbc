#pragma once

#include "appstate/AppleAuth.h"
#include "platform/auth/AuthClient.h"
#include "platform/firestore/Value.h"
#include "preferences/AccountDeletion.h"

#include <QNetworkAccessManager>
#include <QString>
#include <memory>
#include <string>

namespace velmor::test {

// A DJ signed in on the Authentication emulator, with a database client of a project of
// its own (under the tree's rules unless a test sets others) acting as that DJ, and the
// account deletion over both.
struct DeletionFixture {
    DeletionFixture();
    ~DeletionFixture();

    // The DJ's database client: its calls carry the DJ's uid.
    std::shared_ptr<firestore::Client> as(const QString& uid) const;
    // Sets a document up through the emulator's owner access.
    void put(const std::string& path,
             std::initializer_list<std::pair<const std::string, firestore::Value>> fields);
    bool exists(const std::string& path) const;
    // Whether the Authentication emulator still knows the user of the ID token.
    bool userExists(const QString& idToken) const;

    QString projectId;
    QNetworkAccessManager network;
    std::shared_ptr<auth::AuthClient> auth;
    std::unique_ptr<AppleAuth> appleAuth;
    std::shared_ptr<firestore::Client> owner;
    QString uid;
    QString idToken;
    std::shared_ptr<firestore::Client> db;
    std::unique_ptr<AccountDeletion> deletion;
};

} // namespace velmor::test
