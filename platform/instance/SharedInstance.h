#pragma once

#include "platform/log/Log.h"

#include <QString>
#include <cstdlib>

namespace velmor {

// The process-wide object of a class, behind that class's shared() accessor: the object the
// composition root built, registered by the root for as long as it lives. shared() at any
// other time is a fault of the program: it logs a line and ends the process. Tests build
// their own objects and register nothing. Main thread.
template <typename T> class SharedInstance {
public:
    explicit SharedInstance(T& instance) : instance_(&instance) { current() = instance_; }
    ~SharedInstance() {
        if (current() == instance_)
            current() = nullptr;
    }
    SharedInstance(const SharedInstance&) = delete;
    SharedInstance& operator=(const SharedInstance&) = delete;

    // The registered object; `name` names the class in the log line when there is none.
    static T& get(const char16_t* name) {
        if (!current()) {
            logLine(QStringLiteral("❌ ") + QString::fromUtf16(name) +
                    QStringLiteral(".shared was used before the application built it"));
            std::abort();
        }
        return *current();
    }

private:
    static T*& current() {
        static T* registered = nullptr;
        return registered;
    }
    T* instance_;
};

} // namespace velmor
