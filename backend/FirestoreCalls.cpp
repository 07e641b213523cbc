#include "backend/FirestoreCalls.h"

#include "backend/ClientCall.h"
#include "platform/async/GiveWay.h"

#include <chrono>

using namespace std::chrono_literals;

namespace velmor {

QCoro::Task<firestore::Result<firestore::QuerySnapshot>> runQueryOnce(std::shared_ptr<firestore::Client> db,
                                                                      firestore::Query query) {
    ClientCall<firestore::QuerySnapshot> call(
        [db, query](auto callback) { db->runQuery(query, std::move(callback)); });
    auto result = co_await call;
    co_return result;
}

QCoro::Task<firestore::Result<firestore::DocumentSnapshot>>
getDocumentOnce(std::shared_ptr<firestore::Client> db, std::string path) {
    ClientCall<firestore::DocumentSnapshot> call(
        [db, path](auto callback) { db->getDocument(path, std::move(callback)); });
    auto result = co_await call;
    co_return result;
}

namespace {

// Failures that may come after the service applied the write: the call was cancelled or
// timed out, the connection dropped, or the service failed while answering.
bool leavesOutcomeOpen(const firestore::Error& error) {
    switch (error.code) {
    case firestore::ErrorCode::cancelled:
    case firestore::ErrorCode::deadlineExceeded:
    case firestore::ErrorCode::unavailable:
    case firestore::ErrorCode::unknown:
        return true;
    default:
        return false;
    }
}

} // namespace

QCoro::Task<firestore::Result<void>> commitOnce(std::shared_ptr<firestore::Client> db,
                                                firestore::Write write) {
    ClientCall<void> call([db, write](auto callback) { db->commit({write}, std::move(callback)); });
    auto result = co_await call;
    if (result || !leavesOutcomeOpen(result.error()))
        co_return result;
    // What the service stores decides: a write found applied succeeded. Nothing is written
    // again, so a create never replaces another host's document and an update keeps its
    // precondition.
    auto stored = co_await getDocumentOnce(db, write.path());
    // A dropped connection may still be coming back: the read is asked again a few times
    // (reads change nothing) before the call's own error stands.
    for (std::chrono::milliseconds pause : {250ms, 500ms, 1000ms, 2000ms}) {
        if (stored || stored.error().code != firestore::ErrorCode::unavailable)
            break;
        co_await cancellableSleep(pause, CancellationToken());
        stored = co_await getDocumentOnce(db, write.path());
    }
    if (stored && write.isReflectedIn(*stored))
        co_return firestore::Result<void>();
    co_return result;
}

} // namespace velmor
