#include "preferences/DocumentRemoval.h"

#include "backend/ClientCall.h"
#include "backend/FirestoreCalls.h"
#include "platform/firestore/Client.h"

namespace velmor {

QCoro::Task<void> removeDocument(std::shared_ptr<firestore::Client> db, std::string path) {
    const auto removed = co_await commitOnce(db, firestore::Write::remove(path));
    if (removed)
        co_return;
    // Refused or failed: when the document is not there any more, it is deleted all the same.
    const auto stored = co_await getDocumentOnce(db, std::move(path));
    if (stored && !stored->exists)
        co_return;
    throw toDomainError(removed.error());
}

} // namespace velmor
