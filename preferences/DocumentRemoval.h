#pragma once

#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

namespace velmor {

namespace firestore {
class Client;
}

// Deletes one document; throws the database's refusal as a DomainError. A document that is
// already gone counts as deleted: the access rules judge a delete by the stored document,
// so the delete of one that was removed meanwhile can be refused.
QCoro::Task<void> removeDocument(std::shared_ptr<firestore::Client> db, std::string path);

} // namespace velmor
