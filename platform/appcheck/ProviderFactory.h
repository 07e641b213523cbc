#pragma once

#include "platform/appcheck/Provider.h"

#include <memory>

namespace velmor::appcheck {

// Makes the provider app attestation asks for its tokens.
class ProviderFactory {
public:
    virtual ~ProviderFactory() = default;
    virtual std::unique_ptr<Provider> createProvider() = 0;
};

} // namespace velmor::appcheck
