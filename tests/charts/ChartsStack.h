#pragma once

#include "backend/TopSong.h"
#include "library/MusicLibraryFile.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/firestore/Client.h"
#include "platform/settings/UserDefaults.h"

#include <QList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::test {

// Documents of the test stack's database written past the access rules, in one commit.
void putDocuments(const QString& projectId,
                  std::vector<std::pair<std::string, firestore::MapValue>> documents);

// A real scanner whose library is the given files (read back from its cache file), or no
// library at all, with its defaults and preferences in a folder of its own.
class ChartLibrary {
public:
    explicit ChartLibrary(std::optional<QList<MusicLibraryFile>> files);
    QTemporaryDir folder;
    std::unique_ptr<settings::UserDefaults> defaults;
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;
};

MusicLibraryFile libraryFile(const QString& path, const QString& title, const QString& artist,
                             std::optional<QString> album = std::nullopt,
                             std::optional<double> duration = std::nullopt);
TopSong chartSong(const QString& title, const QString& artist, qint64 votes, qint64 requests = 1);

} // namespace velmor::test
