/*
 * Checks that a file-selection row decodes and draws a library file's embedded cover only when the
 * row is drawn, across three scanners that share one temporary home in turn: one that scans the
 * folder, one that starts from the cache file the scan left in the app folder, and one that starts
 * after the audio file is deleted. Library holds the defaults, preferences and paths, and each
 * scanner() call builds a fresh MusicLibraryScanner. drawnArtwork builds a row, renders its
 * artwork widget and samples the centre pixel, so every check compares one colour.
 */
#include "AudioFixtures.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/artwork/ArtworkView.h"
#include "platform/settings/UserDefaults.h"
#include "workspace/FileSelectionRow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// A solid fill keeps every pixel, the centre one included, at the given colour even if the row
// scales the image, and PNG is lossless, so the drawn colour can be compared exactly.
QByteArray png(QColor color) {
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Library {
    QTemporaryDir home;
    QString music = home.filePath(u"music"_s);
    QString appFolder = home.filePath(u"app"_s);
    settings::UserDefaults defaults{home.filePath(u"defaults.json"_s)};
    std::unique_ptr<UserPreferences> preferences;

    Library() {
        // A stored empty folder list keeps UserPreferences from adopting candidate folders under
        // the temporary home on its first run.
        defaults.setStringArray(u"music_directories"_s, {});
        preferences = std::make_unique<UserPreferences>(defaults, home.path());
        QDir().mkpath(music);
    }
    std::unique_ptr<MusicLibraryScanner> scanner() {
        auto created = std::make_unique<MusicLibraryScanner>(*preferences, defaults, appFolder);
        // Waiting here fills cache() before the caller reads it; the second and third scanners get
        // Cover.mp3 only from the cache file.
        QCoro::waitFor(created->whenCacheLoaded());
        return created;
    }
};

// The colour a row draws in the middle of its artwork, once it has been drawn.
QColor drawnArtwork(const MusicLibraryFile& file, ArtworkView::Shown& shown) {
    FileSelectionRow row(
        file, false, [] {}, std::nullopt, nullptr);
    row.resize(600, 80);
    // grab() renders the widget, which triggers the drawing, so shown() is read only afterwards.
    const QImage drawn = row.artwork()->grab().toImage();
    shown = row.artwork()->shown();
    return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
}

} // namespace

// A library file's artwork is read where the library keeps it only when a row draws it, and is
// drawn after a scan, after a start-up from the cache file, and after its audio file is gone
// (the cache file still holds it).
TEST(LibraryArtworkRow, ShownAfterScanStartUpAndDeletion) {
    Library library;
    const QByteArray path = QFile::encodeName(library.music + u"/Cover.mp3"_s);
    ASSERT_TRUE(fixtures::writeTaggedAudio(path, fixtures::AudioKind::mp3,
                                           {u"Golden Hour"_s, u"Mira Vale"_s, {}, png(QColor(200, 30, 90))}));
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(library.music + u"/Bare.flac"_s),
                                           fixtures::AudioKind::flac, {u"Bare"_s, u"Mira Vale"_s, {}, {}}));
    // An empty MusicLibraryFile is returned when Cover.mp3 is absent, so a missing entry shows up
    // as a wrong colour or placeholder rather than a crash.
    const auto cover = [](const MusicLibraryScanner& scanner) {
        for (const MusicLibraryFile& file : scanner.cache()->files) {
            if (file.fileName == u"Cover.mp3"_s)
                return file;
        }
        return MusicLibraryFile{};
    };

    ArtworkView::Shown shown{};
    {
        auto scanner = library.scanner();
        QCoro::waitFor(scanner->scanLibrary(library.music));
        // Nothing is decoded before the row is drawn.
        FileSelectionRow undrawn(
            cover(*scanner), false, [] {}, std::nullopt, nullptr);
        EXPECT_EQ(undrawn.artwork()->shown(), ArtworkView::Shown::placeholder);
        EXPECT_EQ(drawnArtwork(cover(*scanner), shown), QColor(200, 30, 90));
        EXPECT_EQ(shown, ArtworkView::Shown::image);
    }
    {
        auto scanner = library.scanner();
        EXPECT_EQ(drawnArtwork(cover(*scanner), shown), QColor(200, 30, 90));
        EXPECT_EQ(shown, ArtworkView::Shown::image);
        MusicLibraryFile bare;
        for (const MusicLibraryFile& file : scanner->cache()->files) {
            if (file.fileName == u"Bare.flac"_s)
                bare = file;
        }
        drawnArtwork(bare, shown);
        EXPECT_EQ(shown, ArtworkView::Shown::placeholder);
    }
    // From here only the cache file still holds the cover, so the third scanner proves the artwork
    // is read from there.
    ASSERT_TRUE(QFile::remove(QFile::decodeName(path)));
    {
        auto scanner = library.scanner();
        EXPECT_EQ(drawnArtwork(cover(*scanner), shown), QColor(200, 30, 90));
        EXPECT_EQ(shown, ArtworkView::Shown::image);
    }
}
