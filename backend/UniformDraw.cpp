#include "backend/UniformDraw.h"

#include <QRandomGenerator>

namespace velmor {

std::uint64_t uniformBelow(std::uint64_t bound, const std::function<std::uint64_t()>& source) {
    // 2^64 mod bound, computed without overflowing.
    const std::uint64_t remainder = (UINT64_MAX % bound + 1) % bound;
    for (;;) {
        const std::uint64_t raw = source();
        // Accept raw < 2^64 - remainder; with remainder 0 every value is fair.
        if (remainder == 0 || raw < 0 - remainder)
            return raw % bound;
    }
}

std::uint64_t systemRandom64() {
    // QRandomGenerator::system() reads the kernel's CSPRNG (getrandom).
    return QRandomGenerator::system()->generate64();
}

} // namespace velmor
