#pragma once

#include <cstdint>
#include <functional>

namespace velmor {

// A value in [0, bound) from raw 64-bit draws, without modulo bias: raw values in the
// incomplete last block of size bound are rejected and drawn again. bound > 0.
std::uint64_t uniformBelow(std::uint64_t bound, const std::function<std::uint64_t()>& source);

// The system's cryptographically secure random source.
std::uint64_t systemRandom64();

} // namespace velmor
