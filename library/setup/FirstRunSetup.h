#pragma once

namespace velmor {

class MusicLibraryScanner;
class UserPreferences;

// Whether the first-run setup is due: no music folder, no library cache and no scan running.
bool firstRunSetupNeeded(bool hasMusicDirectories, bool hasLibraryCache, bool isScanning);
bool firstRunSetupNeeded(const UserPreferences& preferences, const MusicLibraryScanner& scanner);
// Whether the DJ's music folders are to be scanned as the window comes on screen: there are
// folders but no library cache and no scan running (folders adopted on a first run, a cache
// moved aside as damaged, or a scan that never completed).
bool musicFoldersNeedScan(const UserPreferences& preferences, const MusicLibraryScanner& scanner);

} // namespace velmor
