#pragma once

#include <chrono>
#include <functional>

namespace velmor::bench {

// Runs the event loop until `done` holds (true) or the time is up (false).
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

} // namespace velmor::bench
