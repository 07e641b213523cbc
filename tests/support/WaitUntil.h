#pragma once

#include <chrono>
#include <functional>

namespace velmor::test {

// Runs the event loop (deferred deletions included) until the condition holds; false when
// the time is up first.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs the event loop for the given time: only where nothing can be waited for, such as
// making sure that something does not happen.
void pause(std::chrono::milliseconds duration);

} // namespace velmor::test
