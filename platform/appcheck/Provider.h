#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace velmor::appcheck {

inline const QString errorDomain = QStringLiteral("AppCheckErrorDomain");
constexpr int unknownError = 0;
constexpr int unsupported = 4; // this device cannot attest itself

// Yields app-attestation tokens. Throws a DomainError of errorDomain when it has none.
class Provider {
public:
    virtual ~Provider() = default;
    virtual QCoro::Task<QString> token() = 0;
};

} // namespace velmor::appcheck
