#pragma once

#include <QString>

// The application's own folder in place of the user's application-support folder:
// $XDG_DATA_HOME/Halvorn.Pelbrook.Mac ($HOME/.local/share when XDG_DATA_HOME is unset or
// not absolute). Worked out afresh on every call, so a test that points XDG_DATA_HOME at a
// temporary folder is honoured.
namespace velmor::files {

// The folder's name: the bundle identifier.
inline constexpr char16_t applicationFolderName[] = u"Halvorn.Pelbrook.Mac";

// The user's data folder under which the application folder lives.
QString userDataFolder();

// The application folder's path, without creating it.
QString applicationFolderPath();

// The path of `relative` inside the application folder (empty: the folder itself), with
// that folder and every missing parent created first. A creation failure is ignored: the
// path is returned all the same and the caller's read or write fails later.
QString ensureApplicationFolder(const QString& relative = {});

} // namespace velmor::files
