#include "preferences/FailureText.h"

#include "platform/errors/ErrorText.h"

namespace velmor {

FailureText failureText(const std::exception_ptr& failure) {
    return {errorDescription(failure), localizedDescription(failure)};
}

} // namespace velmor
