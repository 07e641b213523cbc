// The second start of the program as the browser makes it: hands its URL argument to the
// running instance and exits (0: handed over, 3: no instance answered).
#include "platform/websession/InstanceChannel.h"

int main(int argc, char** argv) {
    return velmor::websession::forwardToRunningInstance(argc, argv) ? 0 : 3;
}
