#pragma once

#include "platform/firestore/Client.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace velmor::test {

// Settings for a client of the test stack's Firestore emulator: a project of its own,
// plaintext, callbacks on the Qt main thread, bearer "owner" (rules bypassed) unless a
// token is given.
firestore::ClientSettings emulatorSettings(const std::string& projectId,
                                           std::optional<std::string> token = std::string("owner"),
                                           const std::string& endpoint = {});

std::string freshProject();

// Spins the event loop until the callback has fired (or the timeout passed).
template <typename R>
R await(std::function<void(std::function<void(R)>)> start,
        std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    std::optional<R> result;
    QEventLoop loop;
    start([&](R value) {
        result.emplace(std::move(value));
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!result) {
        ADD_FAILURE() << "no callback within " << timeout.count() << " ms";
        return R(firestore::Error{firestore::ErrorCode::deadlineExceeded, "test timeout"});
    }
    return std::move(*result);
}

firestore::Result<void> commit(firestore::Client& client, std::vector<firestore::Write> writes);
firestore::Result<firestore::DocumentSnapshot> get(firestore::Client& client, const std::string& path);
firestore::Result<firestore::QuerySnapshot> run(firestore::Client& client, const firestore::Query& query);

// Ids of a snapshot's documents, in order.
std::vector<std::string> ids(const firestore::QuerySnapshot& snapshot);

} // namespace velmor::test
