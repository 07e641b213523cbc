/*
 * Turns a database client error into a firestore-domain DomainError carrying its numeric code and
 * message.
 */
#include "backend/ClientCall.h"

namespace velmor {

DomainError toDomainError(const firestore::Error& error) {
    return DomainError(errordomain::firestore, static_cast<int>(error.code),
                       QString::fromStdString(error.message));
}

} // namespace velmor
