#pragma once

#include "platform/firestore/Client.h"

#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

// Each database call awaited once, with the client kept alive until its callback; the
// outcome comes back as a Result, so callers decide what to throw.
namespace velmor {

QCoro::Task<firestore::Result<firestore::QuerySnapshot>> runQueryOnce(std::shared_ptr<firestore::Client> db,
                                                                      firestore::Query query);
QCoro::Task<firestore::Result<firestore::DocumentSnapshot>>
getDocumentOnce(std::shared_ptr<firestore::Client> db, std::string path);
// A failure that leaves open whether the service applied the write (cancelled, timed out,
// unavailable, unknown) is settled by reading the document back: when it shows the write
// applied, the write succeeded; otherwise the failure stands.
QCoro::Task<firestore::Result<void>> commitOnce(std::shared_ptr<firestore::Client> db,
                                                firestore::Write write);

} // namespace velmor
