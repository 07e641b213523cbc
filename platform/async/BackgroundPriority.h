#pragma once

namespace velmor {

// Lowers the calling thread's scheduling priority a little, once per thread: heavy work on a
// worker (a library scan on every core) then never keeps the window's thread waiting for a
// processor, and still has every processor the window leaves free.
void lowerThreadPriority();

} // namespace velmor
