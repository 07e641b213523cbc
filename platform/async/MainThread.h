#pragma once

#include <functional>

namespace velmor {

// Queues work to run on the Qt main thread's event loop, after what is already queued.
// Safe to call from any thread; dropped when the application is gone.
void postToMainThread(std::function<void()> work);

} // namespace velmor
