#pragma once

#include <QString>

// Every file the program keeps follows one rule: a file that does not read is moved out of
// the way, never saved over, so whatever the DJ had in it can still be recovered by hand.
namespace velmor::files {

// How many moved-aside copies of one file are kept; older ones are removed.
inline constexpr int keptDamagedCopies = 3;

// Renames the file at `path` to "<path>.damaged-<UTC time>" beside it and logs
// "⚠️ Moved aside a damaged file: <path> (<reason>)". Returns the copy's path, or nothing
// when there was no file or it could not be moved (then nothing may be written over it).
QString moveAsideDamaged(const QString& path, const QString& reason);

} // namespace velmor::files
