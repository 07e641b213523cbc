#pragma once

namespace velmor {

class MusicLibraryScanner;
class UserPreferences;

// Whether the first-run setup is due: no music folder, no library cache and no scan running.
bool firstRunSetupNeeded(bool hasMusicDirectories, bool hasLibraryCache, bool isScanning);
bool firstRunSetupNeeded(const UserPreferences& preferences, const MusicLibraryScanner& scanner);

} // namespace velmor
