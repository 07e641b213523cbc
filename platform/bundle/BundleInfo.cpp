#include "platform/bundle/BundleInfo.h"

#include "platform/bundle/BundleVersion.h"

namespace velmor::bundle {

// Returns the build-time version macro as text, or nothing when the build set it empty.
std::optional<QString> shortVersionString() {
    const QString version = QStringLiteral(VELMOR_SHORT_VERSION_STRING);
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

} // namespace velmor::bundle
