#pragma once

#include <QString>

namespace velmor::files {

// The folder an open panel starts in: the user's music folder when there is one, else the
// home folder; never the folder the program happened to be started from.
QString panelStartFolder();

} // namespace velmor::files
