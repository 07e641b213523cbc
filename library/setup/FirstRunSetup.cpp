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

std::optional<QUrl> folderToScanFirst(const UserPreferences& preferences,
                                      const MusicLibraryScanner& scanner) {
    if (preferences.musicDirectories().isEmpty() || scanner.cache() || scanner.isScanning()) {
        return std::nullopt;
    }
    return preferences.musicDirectories().first();
}

} // namespace velmor
