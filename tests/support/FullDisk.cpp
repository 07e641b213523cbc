#include "tests/support/FullDisk.h"

#include <csignal>

namespace velmor::test {

FullDisk::~FullDisk() {
    accept();
}

bool FullDisk::refuse() {
    if (refusing_)
        return true;
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return false;
    // A write past the limit fails with EFBIG instead of ending the process.
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    refusing_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    if (!refusing_)
        std::signal(SIGXFSZ, savedSignal_);
    return refusing_;
}

bool FullDisk::accept() {
    if (!refusing_)
        return true;
    if (::setrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return false;
    std::signal(SIGXFSZ, savedSignal_);
    refusing_ = false;
    return true;
}

} // namespace velmor::test
