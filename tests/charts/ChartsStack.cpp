/*
 * Test helpers for the charts suite: seeding the database in one commit through an owner client,
 * building a scanner over a temporary folder, and making library files and chart songs with fixed
 * defaults. putDocuments waits for the commit's answer and fails the test on an error.
 * ChartLibrary writes the library cache file before it creates the defaults, preferences and
 * scanner, so the cache is on disk before the scanner exists.
 */
#include "tests/charts/ChartsStack.h"

#include "library/MusicLibraryCache.h"
#include "tests/backend/fixtures/BackendStack.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace velmor::test {

void putDocuments(const QString& projectId,
                  std::vector<std::pair<std::string, firestore::MapValue>> documents) {
    auto owner = makeOwnerClient(projectId);
    std::vector<firestore::Write> writes;
    for (auto& [path, data] : documents)
        writes.push_back(firestore::Write::set(path, std::move(data)));
    std::optional<firestore::Result<void>> outcome;
    // The callback stores its result in outcome by reference; outcome stays empty until then,
    // which is what the wait below polls for.
    owner->commit(std::move(writes), [&](firestore::Result<void> result) { outcome = std::move(result); });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().message;
}

ChartLibrary::ChartLibrary(std::optional<QList<MusicLibraryFile>> files) {
    // folder is a member, so it is constructed and its temporary directory exists before this body
    // runs.
    const QString appFolder = folder.filePath(u"app"_s);
    QDir().mkpath(appFolder);
    // With no files, no cache file is written at all, so the scanner starts with no library rather
    // than an empty one.
    if (files) {
        // The cache's root is the music subfolder, which is never created here; the file count is
        // the list's size.
        const MusicLibraryCache cache{folder.filePath(u"music"_s), QDateTime::currentDateTimeUtc(),
                                      files->size(), *files};
        QFile out(appFolder + u"/MusicLibraryCache.json"_s);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // If encoding fails, an empty file is still written.
        out.write(encodeMusicLibraryCache(cache).value_or(QByteArray()));
    }
    // Each object takes a reference to the one made before it, so this order of construction is
    // required.
    defaults = std::make_unique<settings::UserDefaults>(folder.filePath(u"defaults.json"_s));
    preferences = std::make_unique<UserPreferences>(*defaults, folder.path());
    scanner = std::make_unique<MusicLibraryScanner>(*preferences, *defaults, appFolder);
}

MusicLibraryFile libraryFile(const QString& path, const QString& title, const QString& artist,
                             std::optional<QString> album, std::optional<double> duration) {
    // lastModified is a fixed instant, so files built from the same arguments compare equal across
    // runs; fileName is the last path segment, e.g. "/music/a/song.mp3" gives "song.mp3", and a
    // path with no slash is kept whole.
    return MusicLibraryFile{.id = MusicLibraryFile::makeId(path),
                            .filePath = path,
                            .fileName = path.section(u'/', -1),
                            .title = title,
                            .artist = artist,
                            .album = std::move(album),
                            .duration = duration,
                            .lastModified = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)};
}

TopSong chartSong(const QString& title, const QString& artist, qint64 votes, qint64 requests) {
    // The fifth member is always left empty.
    return TopSong{title, artist, votes, requests, std::nullopt};
}

} // namespace velmor::test
