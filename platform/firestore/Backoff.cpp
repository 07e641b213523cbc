/*
 * Each next() returns the current base delay times a jitter factor drawn from 0.5 to 1.5, then
 * grows the base by 1.5 up to one minute; reset() sets the base back to one second.
 */
#include "platform/firestore/Backoff.h"

#include <algorithm>

namespace velmor::firestore {

namespace {

constexpr double initialDelayMs = 1000;
constexpr double growth = 1.5;
constexpr double maxDelayMs = 60000;

} // namespace

Backoff::Backoff() : delayMs_(initialDelayMs), random_(std::random_device{}()) {}

std::chrono::milliseconds Backoff::next() {
    std::uniform_real_distribution<double> jitter(0.5, 1.5);
    // The jitter touches only the returned delay: on the third call the base is 2250 ms and the
    // wait is between 1125 and 3375 ms.
    const auto delay = std::chrono::milliseconds(static_cast<long long>(delayMs_ * jitter(random_)));
    delayMs_ = std::min(delayMs_ * growth, maxDelayMs);
    return delay;
}

void Backoff::reset() {
    delayMs_ = initialDelayMs;
}

} // namespace velmor::firestore
