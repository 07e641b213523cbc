/*
 * Sorts error numbers into storage failures and turns a recorded failure into log text:
 * description joins the path, made readable by visiblePath, with the system's wording that reason
 * fetches.
 */
#include "library/StorageFailure.h"

#include "library/VisiblePath.h"

#include <cerrno>
#include <cstring>

namespace velmor {

bool isStorageError(int error) {
    switch (error) {
    case EIO:
    case ENOTCONN:
    case ESTALE:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EREMOTEIO:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET:
    case ECONNABORTED:
        return true;
    default:
        return false;
    }
}

QString StorageFailure::reason() const {
    // strerror's text comes in the locale's encoding, so it is read with fromLocal8Bit.
    return QString::fromLocal8Bit(std::strerror(error));
}

QString StorageFailure::description() const {
    return QStringLiteral("the storage failed at ") + visiblePath(path) + QStringLiteral(": ") + reason();
}

} // namespace velmor
