#pragma once

namespace velmor {

// The program: start-up of the hosted services, the main window, the event loop.
// Returns the exit code.
int runApplication(int argc, char** argv);

} // namespace velmor
