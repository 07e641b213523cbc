#pragma once

namespace velmor {

// The shape shared by the live database service and its in-memory stand-in. Nothing
// calls through it; it only names what both adopt.
class RealtimeService {
public:
    virtual ~RealtimeService() = default;
};

} // namespace velmor
