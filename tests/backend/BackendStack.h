#pragma once

#include "backend/FirestoreService.h"
#include "platform/auth/UserSession.h"
#include "platform/errors/DomainError.h"
#include "platform/firestore/Client.h"
#include "tests/support/DevStack.h"
#include "tests/support/RunTask.h"

#include <QString>
#include <atomic>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::test {

// A UserSession over a user of the Authentication emulator (or nobody), switchable by
// the test.
class EmulatorSession final : public auth::UserSession {
public:
    EmulatorSession() = default;
    explicit EmulatorSession(const EmulatorUser& user) { signIn(user); }

    void signIn(const EmulatorUser& user) {
        user_ = auth::User{user.uid, user.anonymous, {}};
        token_ = user.idToken;
    }
    void signOut() {
        user_.reset();
        token_.reset();
    }

    std::optional<auth::User> currentUser() const override { return user_; }
    QCoro::Task<std::optional<QString>> idToken(bool) override {
        // A copy: g++ 12 moves from a member named in co_return.
        std::optional<QString> token = token_;
        co_return token;
    }
    std::optional<QString> token() const { return token_; }

private:
    std::optional<auth::User> user_;
    std::optional<QString> token_;
};

// A database client on the test emulator (or the given endpoint) for one project; every
// call carries the given bearer token. tokenRequests counts the calls the client made.
struct TestClient {
    std::shared_ptr<firestore::Client> client;
    std::shared_ptr<std::atomic<int>> tokenRequests = std::make_shared<std::atomic<int>>(0);
};
TestClient makeClient(const QString& projectId, std::function<std::optional<QString>()> token,
                      const QString& endpoint = {});
// A client whose calls bypass the access rules (the emulator's "owner" token).
std::shared_ptr<firestore::Client> makeOwnerClient(const QString& projectId);

// A fresh project with a service for the session's user.
struct ServiceFixture {
    QString projectId = devstack::freshProjectId();
    std::shared_ptr<EmulatorSession> session = std::make_shared<EmulatorSession>();
    TestClient db;
    std::shared_ptr<firestore::Client> owner;
    std::unique_ptr<FirestoreService> service;

    explicit ServiceFixture(FirestoreService::RandomSource random = {},
                            QString deviceId = QStringLiteral("device-1"));
};

// Blocking helpers for set-up through the owner client; each fails the test on error.
void putDocument(firestore::Client& db, const std::string& path, firestore::MapValue data);
firestore::DocumentSnapshot readDocument(firestore::Client& db, const std::string& path);
std::vector<firestore::DocumentSnapshot> readCollection(firestore::Client& db, const std::string& path);

// Runs the event loop until the predicate holds or the time is up.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 10000);
// Runs the event loop for the given time.
void pump(int ms);

firestore::Timestamp timestampAt(const QString& isoUtc);

// Runs the task and hands back the DomainError it threw (fails when it did not throw one).
template <typename T> std::optional<DomainError> failureOf(QCoro::Task<T> task) {
    try {
        run(std::move(task));
    } catch (const DomainError& error) {
        return error;
    }
    ADD_FAILURE() << "the operation did not fail";
    return std::nullopt;
}

// Captures standard output for the guard's life; released also when an assertion returns early.
class StdoutCaptureGuard {
public:
    StdoutCaptureGuard() { testing::internal::CaptureStdout(); }
    ~StdoutCaptureGuard() {
        if (!taken_)
            testing::internal::GetCapturedStdout();
    }
    std::string take() {
        taken_ = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool taken_ = false;
};

// Replaces the access rules of one project of the emulator (the others keep theirs).
void setRules(const QString& projectId, const QString& rules);
// The devstack rules file, as the emulator loads it for every project.
QString devstackRules();

// A random source that draws the given join codes one after the other, then random ones.
FirestoreService::RandomSource scriptedCodes(std::vector<QString> codes);

} // namespace velmor::test
