#pragma once

#include <QUrl>
#include <optional>

namespace velmor {

class MusicLibraryScanner;
class UserPreferences;

// Whether the first-run setup is due: no music folder, no library cache and no scan running.
bool firstRunSetupNeeded(bool hasMusicDirectories, bool hasLibraryCache, bool isScanning);
bool firstRunSetupNeeded(const UserPreferences& preferences, const MusicLibraryScanner& scanner);
// The music folder to scan as the window comes on screen: the first of the DJ's folders
// while there is no library cache and no scan running (folders adopted on a first run, or
// a scan that never completed). Nothing when the library needs no scan.
std::optional<QUrl> folderToScanFirst(const UserPreferences& preferences, const MusicLibraryScanner& scanner);

} // namespace velmor
