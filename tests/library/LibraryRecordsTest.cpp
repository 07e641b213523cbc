#include "library/ExportFormat.h"
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryCacheWriter.h"
#include "library/MusicLibraryFile.h"
#include "library/SavedSelection.h"
#include "library/SongMatch.h"
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

MusicLibraryFile fullFile() {
    return MusicLibraryFile{MusicLibraryFile::makeId(u"/music/Café Olé.mp3"_s),
                            u"/music/Café Olé.mp3"_s,
                            u"Café Olé.mp3"_s,
                            u"Café Olé"_s,
                            u"Mira Vale"_s,
                            u"Nights"_s,
                            215.5,
                            qint64(124),
                            4'200'000,
                            QDateTime::fromMSecsSinceEpoch(1'718'000'000'123, QTimeZone::utc()),
                            QByteArray("\xFF\xD8\xFF\x00jpeg", 8)};
}

MusicLibraryFile bareFile() {
    MusicLibraryFile file = fullFile();
    file.album.reset();
    file.duration.reset();
    file.bpm.reset();
    file.artworkData.reset();
    return file;
}

QByteArray cacheJson(const QString& filesJson, bool withTotal = true) {
    return (u"{\"libraryPath\":\"/music\",\"lastScanned\":740000000.5,"_s +
            (withTotal ? u"\"totalFiles\":1,"_s : QString()) + u"\"files\":"_s + filesJson + u"}"_s)
        .toUtf8();
}

const QString validFile =
    uR"({"id":"x","filePath":"/a.mp3","fileName":"a.mp3","title":"A","artist":"B","fileSize":10,"lastModified":1.25})"_s;

} // namespace

// formattedDuration truncates toward zero and writes m:ss without an hours field.
TEST(MusicLibraryFileTest, FormattedDuration) {
    const std::pair<std::optional<double>, QString> cases[] = {{std::nullopt, u"Unknown"_s},
                                                               {0.0, u"0:00"_s},
                                                               {59.9, u"0:59"_s},
                                                               {60.0, u"1:00"_s},
                                                               {3725.0, u"62:05"_s},
                                                               {std::nan(""), u"Unknown"_s}};
    for (const auto& [duration, text] : cases) {
        MusicLibraryFile file;
        file.duration = duration;
        EXPECT_EQ(file.formattedDuration(), text);
    }
}

// The id is Base64 of the path's UTF-8 bytes; a path without UTF-8 form gets a random UUID.
TEST(MusicLibraryFileTest, IdFromPath) {
    EXPECT_EQ(MusicLibraryFile::makeId(u"/m/é.mp3"_s),
              QString::fromLatin1(u"/m/é.mp3"_s.toUtf8().toBase64()));
    EXPECT_EQ(MusicLibraryFile::makeId(QByteArray("/m/a.mp3")), MusicLibraryFile::makeId(u"/m/a.mp3"_s));
    const QString uuid = MusicLibraryFile::makeId(QByteArray("/m/\xFF\xFE.mp3"));
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_NE(uuid, MusicLibraryFile::makeId(QByteArray("/m/\xFF\xFE.mp3")));
}

// Records of one path that differ in a field share the id but are not equal; equal ones hash alike.
TEST(MusicLibraryFileTest, EqualityAndHash) {
    const MusicLibraryFile before = fullFile();
    MusicLibraryFile after = before;
    after.lastModified = after.lastModified.addSecs(5);
    EXPECT_EQ(before.id, after.id);
    EXPECT_NE(before, after);
    MusicLibraryFile copy = before;
    EXPECT_EQ(copy, before);
    EXPECT_EQ(qHash(copy), qHash(before));
    copy.artworkData.reset();
    EXPECT_NE(copy, before);
}

// JSON round trip with and without optionals; absent optionals write no key; null reads as absent.
TEST(MusicLibraryFileTest, JsonRoundTrip) {
    for (const MusicLibraryFile& file : {fullFile(), bareFile()}) {
        const auto json = toJson(file);
        ASSERT_TRUE(json);
        EXPECT_EQ(musicLibraryFileFromJson(*json), file);
    }
    const QJsonObject bare = *toJson(bareFile());
    for (const auto key : {u"album", u"duration", u"bpm", u"artworkData"})
        EXPECT_FALSE(bare.contains(QStringView(key)));
    QJsonObject withNull = bare;
    withNull.insert(u"album"_s, QJsonValue::Null);
    EXPECT_FALSE(musicLibraryFileFromJson(withNull)->album);
    EXPECT_EQ(toJson(fullFile())->value(u"artworkData"_s).toString(), u"/9j/AGpwZWc="_s);
}

// Wrong kinds and missing required keys reject the record; a non-finite duration cannot be encoded.
TEST(MusicLibraryFileTest, JsonRejections) {
    const QJsonObject good = *toJson(bareFile());
    const std::pair<QString, QJsonValue> faults[] = {
        {u"fileSize"_s, 1.5},        {u"fileSize"_s, u"10"_s},   {u"title"_s, 3},
        {u"lastModified"_s, u"x"_s}, {u"bpm"_s, 120.5},          {u"artworkData"_s, u"not base64!"_s},
        {u"duration"_s, u"3:00"_s},  {u"id"_s, QJsonValue::Null}};
    for (const auto& [key, value] : faults) {
        QJsonObject object = good;
        object.insert(key, value);
        EXPECT_FALSE(musicLibraryFileFromJson(object)) << key.toStdString();
    }
    QJsonObject missing = good;
    missing.remove(u"fileSize"_s);
    EXPECT_FALSE(musicLibraryFileFromJson(missing));
    MusicLibraryFile odd = bareFile();
    odd.duration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(toJson(odd));
    EXPECT_FALSE(encodeMusicLibraryCache({u"/m"_s, QDateTime::currentDateTimeUtc(), 1, {odd}}));
}

// The cache file form: compact, dates as seconds since 2001 with fraction; rejection is whole.
TEST(MusicLibraryCacheTest, JsonFormAndRejections) {
    const MusicLibraryCache cache{u"/music/"_s,
                                  QDateTime::fromMSecsSinceEpoch(978'307'200'250, QTimeZone::utc()),
                                  2,
                                  {fullFile(), bareFile()}};
    const QByteArray json = *encodeMusicLibraryCache(cache);
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains(": "));
    EXPECT_EQ(QJsonDocument::fromJson(json).object().value(u"lastScanned"_s).toDouble(), 0.25);
    // The writer's text is plain JSON to any reader.
    EXPECT_EQ(QJsonDocument::fromJson(json).object().value(u"files"_s).toArray().size(), 2);
    const auto back = decodeMusicLibraryCache(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->libraryPath, u"/music/"_s);
    EXPECT_EQ(back->lastScanned, cache.lastScanned);
    EXPECT_EQ(back->files, cache.files);

    EXPECT_TRUE(decodeMusicLibraryCache(cacheJson(u"["_s + validFile + u"]"_s)));
    EXPECT_FALSE(decodeMusicLibraryCache(cacheJson(u"["_s + validFile + u"]"_s, false)));
    QString noSize = validFile;
    noSize.replace(u"\"fileSize\":10,"_s, QString());
    EXPECT_FALSE(decodeMusicLibraryCache(cacheJson(u"["_s + validFile + u","_s + noSize + u"]"_s)));
    EXPECT_FALSE(decodeMusicLibraryCache(cacheJson(u"[1]"_s)));
    EXPECT_FALSE(decodeMusicLibraryCache("not json"));
    EXPECT_FALSE(decodeMusicLibraryCache(cacheJson(u"[]"_s) + "x"));
    // The reader keeps totalFiles as stored.
    EXPECT_EQ(decodeMusicLibraryCache(cacheJson(u"[]"_s))->totalFiles, 1);
    // Escaped slashes and unicode escapes, as other JSON writers produce them, read back.
    const auto escaped = decodeMusicLibraryCache(
        R"({"libraryPath":"\/m\u00fcsic\ud83c\udfb5","lastScanned":0,"totalFiles":0,"files":[],"extra":{"a":[1,null]}})");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->libraryPath, u"/müsic🎵"_s);
}

// A library large enough to be written and read on several threads gives the same bytes as the
// one-piece encoder, reads back equal, and one bad image among many still rejects the file.
TEST(MusicLibraryCacheTest, LargeCacheFileRoundTrip) {
    MusicLibraryCache cache{
        u"/music"_s, QDateTime::fromMSecsSinceEpoch(1'718'000'000'500, QTimeZone::utc()), 60, {}};
    for (int i = 0; i < 60; ++i) {
        MusicLibraryFile file = i % 4 == 3 ? bareFile() : fullFile();
        file.filePath = u"/music/"_s + QString::number(i) + u".mp3"_s;
        file.id = MusicLibraryFile::makeId(file.filePath);
        if (file.artworkData)
            file.artworkData = QByteArray(300 * 1024 + i, static_cast<char>(i));
        cache.files.append(file);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(u"MusicLibraryCache.json"_s);
    ASSERT_TRUE(files::writeFileAtomically(
        path, [&cache](QIODevice& device) { return writeMusicLibraryCache(cache, device); }));
    const QByteArray written = *files::readWholeFile(path);
    EXPECT_EQ(written, *encodeMusicLibraryCache(cache));
    const auto back = readMusicLibraryCacheFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->files, cache.files);

    QByteArray broken = written;
    const qsizetype artwork = broken.lastIndexOf("\"artworkData\":\"");
    broken[artwork + 20] = '!';
    ASSERT_TRUE(files::writeFileAtomically(path, broken));
    EXPECT_FALSE(readMusicLibraryCacheFile(path));
    EXPECT_FALSE(readMusicLibraryCacheFile(folder.filePath(u"missing.json"_s)));
}

// Saved selections: an array of objects as UTF-8 bytes, read element by element; whatever
// does not read marks the array damaged and costs only itself.
TEST(SavedSelectionTest, JsonArray) {
    const QList<SavedSelection> selections{
        {u"r1"_s, u"ABC123"_s, u"/m/a.mp3"_s,
         QDateTime::fromMSecsSinceEpoch(1'700'000'000'500, QTimeZone::utc())},
        {u"r2"_s, u"ABC123"_s, u"/m/b.mp3"_s,
         QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc())}};
    const QByteArray bytes = encodeSavedSelections(selections);
    const DecodedSelections back = decodeSavedSelections(bytes);
    EXPECT_FALSE(back.damaged);
    ASSERT_EQ(back.selections.size(), 2);
    EXPECT_EQ(back.selections.first().savedAt, selections.first().savedAt);
    EXPECT_EQ(back.selections.first().filePath, u"/m/a.mp3"_s);

    QByteArray strayCharacter = bytes;
    strayCharacter.insert(bytes.indexOf("},{") + 1, 'x');
    const struct {
        const char* name;
        QByteArray json;
        QStringList kept; // request ids
    } cases[] = {
        {"no date", R"([{"requestId":"r","eventId":"e","filePath":"p"},)" + bytes.mid(1), {u"r1"_s, u"r2"_s}},
        {"date as text", R"([{"requestId":"r","eventId":"e","filePath":"p","savedAt":"2024"}])", {}},
        {"date beyond the calendar",
         R"([{"requestId":"r","eventId":"e","filePath":"p","savedAt":1e300}])",
         {}},
        {"a number among the elements", "[7," + bytes.mid(1), {u"r1"_s, u"r2"_s}},
        {"an object, not an array", R"({"requestId":"r"})", {}},
        {"a stray character", strayCharacter, {u"r1"_s, u"r2"_s}},
        {"cut off", bytes.left(bytes.indexOf("},{") + 1), {u"r1"_s}},
    };
    for (const auto& c : cases) {
        const DecodedSelections decoded = decodeSavedSelections(c.json);
        EXPECT_TRUE(decoded.damaged) << c.name;
        QStringList kept;
        for (const SavedSelection& selection : decoded.selections)
            kept.append(selection.requestId);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

// Export formats: all cases in order, exact raw-value lookup only.
TEST(ExportFormatTest, RawValues) {
    EXPECT_EQ(allExportFormats(), (QList<ExportFormat>{ExportFormat::csv, ExportFormat::m3u8,
                                                       ExportFormat::serato, ExportFormat::rekordbox}));
    EXPECT_EQ(exportFormatFromRawValue(u"M3U8 Playlist (VirtualDJ)"_s), ExportFormat::m3u8);
    EXPECT_FALSE(exportFormatFromRawValue(u"m3u8"_s));
    EXPECT_FALSE(exportFormatFromRawValue(u"csv spreadsheet"_s));
    EXPECT_EQ(rawValue(ExportFormat::rekordbox), u"rekordbox XML"_s);
}

// A fresh match proposes its first candidate and is skipped without candidates.
TEST(SongMatchTest, FreshMatchDefaults) {
    RequestItem request;
    request.id = u"r1"_s;
    const SongMatch withCandidate(request, {fullFile()});
    EXPECT_EQ(withCandidate.id, u"r1"_s);
    EXPECT_EQ(withCandidate.selectedFile, fullFile());
    EXPECT_FALSE(withCandidate.isSkipped);
    const SongMatch empty(request, {});
    EXPECT_TRUE(empty.isSkipped);
    EXPECT_FALSE(empty.selectedFile);
    const SongMatch restored(u"r1"_s, request, {}, std::nullopt, false);
    EXPECT_FALSE(restored.isSkipped);
}

// A sink that fails part-way, or a writer dropped before it finishes, ends without waiting for
// the rest; an unfinished or unencodable cache file never replaces the previous one.
TEST(MusicLibraryCacheTest, FailedOrAbandonedWritesKeepThePreviousFile) {
    MusicLibraryFile large = fullFile();
    large.artworkData = QByteArray(1 << 20, 'a'); // shared by all: more text than may wait
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int calls = 0;
    {
        MusicLibraryCacheWriter failing([&calls](QByteArrayView) { return ++calls < 5; });
        for (int i = 0; i < 200; ++i)
            failing.append(large);
        EXPECT_FALSE(failing.finish(u"/m"_s, now, 200));
        EXPECT_EQ(calls, 5);
    }
    {
        MusicLibraryCacheWriter dropped([](QByteArrayView) { return true; });
        for (int i = 0; i < 200; ++i)
            dropped.append(large);
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(u"MusicLibraryCache.json"_s);
    ASSERT_TRUE(files::writeFileAtomically(path, QByteArray("previous")));
    {
        MusicLibraryCacheFileWriter unfinished(path);
        unfinished.append(large);
    }
    MusicLibraryFile odd = bareFile();
    odd.duration = std::numeric_limits<double>::quiet_NaN();
    {
        MusicLibraryCacheFileWriter unencodable(path);
        unencodable.append(large);
        unencodable.append(odd);
        EXPECT_FALSE(unencodable.finish(u"/m"_s, now, 2));
    }
    EXPECT_EQ(files::readWholeFile(path), QByteArray("previous"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"MusicLibraryCache.json"_s});

    MusicLibraryCacheFileWriter complete(path);
    complete.append(large);
    ASSERT_TRUE(complete.finish(u"/m"_s, now, 1));
    const auto back = readMusicLibraryCacheFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->files, QList<MusicLibraryFile>{large});
    EXPECT_EQ(back->lastScanned, now);
}
