#include "library/setup/FirstRunSetup.h"

#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"

using namespace Qt::StringLiterals;

namespace velmor {

bool firstRunSetupNeeded(bool hasMusicDirectories, bool hasLibraryCache, bool isScanning) {
    return !hasMusicDirectories && !hasLibraryCache && !isScanning;
}

bool firstRunSetupNeeded(const UserPreferences& preferences, const MusicLibraryScanner& scanner) {
    return firstRunSetupNeeded(!preferences.musicDirectories().isEmpty(), scanner.cache().has_value(),
                               scanner.isScanning());
}

} // namespace velmor
