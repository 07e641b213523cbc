#pragma once

#include <sys/resource.h>

namespace velmor::test {

// While it refuses, no file of this process can grow, as on a full disk: every write of
// content fails, while files can still be created empty, renamed and removed (the kernel's
// file-size limit, which binds root too). It holds for every file the process writes, so a
// test writes nothing of its own meanwhile. Accepts again when it ends.
class FullDisk {
public:
    FullDisk() = default;
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False when the limit could not be set (or lifted).
    bool refuse();
    bool accept();

private:
    bool refusing_ = false;
    rlimit saved_{};
    void (*savedSignal_)(int) = nullptr;
};

} // namespace velmor::test
