#pragma once

#include "platform/appcheck/ProviderFactory.h"

namespace velmor::appcheck {

// The device-attestation factory of this platform. Linux offers no device attestation,
// so its provider yields a token only when a debug token is configured at run time (the
// environment variable VELMOR_APPCHECK_DEBUG_TOKEN); it is never built in and never logged.
class DeviceCheckProviderFactory final : public ProviderFactory {
public:
    std::unique_ptr<Provider> createProvider() override;
};

} // namespace velmor::appcheck
