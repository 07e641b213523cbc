#include "app/ApplicationEntry.h"
#include "platform/websession/InstanceChannel.h"

int main(int argc, char** argv) {
    // One instance per user: a second start hands its sign-in callback address (or the
    // wish to see the window) to the running one and ends.
    if (velmor::websession::forwardToRunningInstance(argc, argv)) {
        return 0;
    }
    return velmor::runApplication(argc, argv);
}
