#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::functions {

// Yields the app-attestation token a call carries in the "X-Firebase-AppCheck" header.
class AttestationTokenProvider {
public:
    virtual ~AttestationTokenProvider() = default;
    // The current token, or nothing (the call then goes without the header). Never throws.
    virtual QCoro::Task<std::optional<QString>> attestationToken() = 0;
};

} // namespace velmor::functions
