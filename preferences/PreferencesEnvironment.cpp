/*
 * Holds the one process-wide environment the preferences screens read. The composition root
 * installs it with setShared() before any screen asks for shared().
 */
#include "preferences/PreferencesEnvironment.h"

#include "platform/log/Log.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

// A function-local static, so the pointer exists before any caller touches it.
PreferencesEnvironment*& installed() {
    static PreferencesEnvironment* environment = nullptr;
    return environment;
}

} // namespace

PreferencesEnvironment& PreferencesEnvironment::shared() {
    // Asking before setShared() is a fatal setup error, logged then aborted.
    if (!installed()) {
        logLine(u"❌ The preferences were shown before the application built what they need"_s);
        std::abort();
    }
    return *installed();
}

void PreferencesEnvironment::setShared(PreferencesEnvironment* environment) {
    installed() = environment;
}

} // namespace velmor
