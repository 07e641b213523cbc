#pragma once

namespace velmor {

// Runs the application: start-up, the main window, the event loop. Returns the exit code.
int runApplication(int argc, char** argv);

} // namespace velmor
