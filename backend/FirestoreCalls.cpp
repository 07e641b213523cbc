#include "backend/FirestoreCalls.h"

#include "backend/ClientCall.h"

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

QCoro::Task<firestore::Result<void>> commitOnce(std::shared_ptr<firestore::Client> db,
                                                firestore::Write write) {
    ClientCall<void> call([db, write](auto callback) { db->commit({write}, std::move(callback)); });
    auto result = co_await call;
    co_return result;
}

} // namespace velmor
