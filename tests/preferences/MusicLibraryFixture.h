#pragma once

#include "AudioFixtures.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/settings/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace velmor::test {

// A folder store and a scanner in a temporary home (no folder yet, no library), and
// music folders of real tagged files to give them.
struct MusicLibraryFixture {
    QTemporaryDir home;
    settings::UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MusicLibraryScanner> scanner;

    MusicLibraryFixture() {
        defaults.setStringArray(QStringLiteral("music_directories"), {});
        preferences = std::make_unique<UserPreferences>(defaults, home.path());
        scanner = std::make_unique<MusicLibraryScanner>(*preferences, defaults,
                                                        home.filePath(QStringLiteral("app")));
    }

    // A folder (in the temporary home, or at an absolute path) holding `count` tagged mp3
    // files named "<title> <n>".
    QUrl musicFolder(const QString& name, int count, const QString& title = QStringLiteral("Song")) {
        const QString folder = QDir::isAbsolutePath(name) ? name : home.filePath(name);
        QDir().mkpath(folder);
        for (int i = 1; i <= count; ++i) {
            const QString path = folder + QLatin1Char('/') + title + QLatin1Char(' ') + QString::number(i) +
                                 QStringLiteral(".mp3");
            fixtures::writeTaggedAudio(QFile::encodeName(path), fixtures::AudioKind::mp3,
                                       {title + QLatin1Char(' ') + QString::number(i),
                                        QStringLiteral("Artist"), std::nullopt, std::nullopt});
        }
        return QUrl::fromLocalFile(folder);
    }
};

} // namespace velmor::test
