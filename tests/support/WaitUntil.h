#pragma once

#include <chrono>
#include <functional>

namespace velmor::test {

// Runs the event loop (deferred deletions included) until the condition holds; false when
// the time is up first.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(15));

} // namespace velmor::test
