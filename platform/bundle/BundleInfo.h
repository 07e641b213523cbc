#pragma once

#include <QString>
#include <optional>

namespace velmor::bundle {

// The running program's short version ("1.4.2"), as the build set it; nothing when the
// build gave none.
std::optional<QString> shortVersionString();

} // namespace velmor::bundle
