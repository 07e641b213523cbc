#pragma once

namespace velmor {

// The process-wide instance of T behind a `shared()` accessor: the one the composition
// root installs, or else the one `make` builds on first use, never destroyed.
template <typename T> class SharedInstance {
public:
    template <typename Make> static T& get(Make make) {
        if (!slot())
            slot() = make();
        return *slot();
    }
    static void install(T& instance) { slot() = &instance; }

private:
    static T*& slot() {
        static T* instance = nullptr;
        return instance;
    }
};

} // namespace velmor
