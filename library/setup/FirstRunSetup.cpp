/*
 * Decides from the preferences and the scanner's state whether to show the first-run setup or to
 * start a scan. Both answers need no cache, no cache being read and no scan running. Setup also
 * needs no folders while a scan needs some, so at most one of the two is true.
 */
#include "library/setup/FirstRunSetup.h"

#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"

using namespace Qt::StringLiterals;

namespace velmor {

bool firstRunSetupNeeded(bool hasMusicDirectories, bool hasLibraryCache, bool isScanning) {
    return !hasMusicDirectories && !hasLibraryCache && !isScanning;
}

bool firstRunSetupNeeded(const UserPreferences& preferences, const MusicLibraryScanner& scanner) {
    // A cache file still being read counts as a library.
    return firstRunSetupNeeded(!preferences.musicDirectories().isEmpty(),
                               scanner.cache() != nullptr || scanner.isLoadingCache(), scanner.isScanning());
}

bool musicFoldersNeedScan(const UserPreferences& preferences, const MusicLibraryScanner& scanner) {
    return !preferences.musicDirectories().isEmpty() && !scanner.cache() && !scanner.isLoadingCache() &&
           !scanner.isScanning();
}

} // namespace velmor
