#pragma once

#include <QString>

namespace velmor::websession {

// Installs (or refreshes) the user's .desktop entry that makes the program the handler of
// "x-scheme-handler/<scheme>", so the browser starts it with the callback address, and
// registers it as that scheme's default. dataHome: $XDG_DATA_HOME (or ~/.local/share).
// Returns false when the entry could not be written.
bool installSchemeHandler(const QString& scheme, const QString& executablePath, const QString& dataHome = {});

// The entry's file name, "Halvorn.Pelbrook.Mac.desktop".
QString desktopEntryName();

} // namespace velmor::websession
