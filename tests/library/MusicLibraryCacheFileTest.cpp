/*
 * Tests the music library cache file: its compact JSON encoding and decoding, reading documents
 * from an earlier writer and from other writers, salvaging what still reads from damaged
 * documents, reading a file in windows of fixed size, keeping artwork as a range of the file's
 * text, and writing a new cache through a writer that replaces the previous file only on commit.
 * decodeMusicLibraryCache works on bytes in memory, while readMusicLibraryCacheFile reads a path,
 * optionally with a thread pool and a window size; several tests require the two to give the same
 * result. Helpers build numbered records, list the paths a reading kept, and wrap file objects in
 * a cache document.
 */
#include "library/ArtworkData.h"
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryCacheFileWriter.h"
#include "library/MusicLibraryCacheReader.h"
#include "library/MusicLibraryCacheText.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/OpenFile.h"
#include "platform/json/StrictJson.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <cstring>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

// Even indices get album, duration and bpm and odd ones get none, so a list mixes both shapes.
// Title and artist contain a quote and a backslash that the encoder must escape. Size and date
// grow with the index, so no two records are equal.
MusicLibraryFile record(int index, std::optional<QByteArray> artwork) {
    MusicLibraryFile file;
    file.filePath = u"/music/"_s + QString::number(index) + u" Café.mp3"_s;
    file.id = MusicLibraryFile::makeId(file.filePath);
    file.fileName = QString::number(index) + u" Café.mp3"_s;
    file.title = u"Title \"quoted\" "_s + QString::number(index);
    file.artist = u"Artist\\ "_s + QString::number(index);
    if (index % 2 == 0) {
        file.album = u"Album"_s;
        file.duration = 215.5 + index;
        file.bpm = 124;
    }
    file.fileSize = 4'200'000 + index;
    file.lastModified = QDateTime::fromMSecsSinceEpoch(1'718'000'000'123 + index, QTimeZone::utc());
    // Artwork is moved in only when given; nullopt leaves the record without any.
    if (artwork)
        file.artworkData = std::move(*artwork);
    return file;
}

// Gives an empty list when no cache was produced, so a reading that kept no files and a reading
// that produced no cache compare the same.
QStringList pathsOf(const std::optional<MusicLibraryCache>& cache) {
    QStringList paths;
    if (cache) {
        for (const MusicLibraryFile& file : cache->files)
            paths.append(file.filePath);
    }
    return paths;
}

// Two small, valid file objects. Damaged documents are built from them by replacing exact
// substrings such as "fileSize":10, so editing these strings changes which case a replacement
// hits.
const char* const fileA =
    R"({"id":"L2EubXAz","filePath":"/a.mp3","fileName":"a.mp3","title":"A","artist":"B","fileSize":10,"lastModified":1.25})";
const char* const fileB =
    R"({"id":"L2IubXAz","filePath":"/b.mp3","fileName":"b.mp3","title":"B","artist":"C","fileSize":11,"lastModified":2.5})";

// Puts the files array first and the cache's own fields after it; passing another own lets a case
// drop or break those fields.
QByteArray
document(const QByteArray& files,
         const QByteArray& own = R"("libraryPath":"/m","lastScanned":740000000.5,"totalFiles":2)") {
    return "{\"files\":[" + files + "]," + own + "}";
}

} // namespace

// Compact text, dates as seconds since 2001 with their fraction, any reader's JSON; it reads
// back as the same library, text escapes and optional fields included.
TEST(MusicLibraryCacheFile, FormAndRoundTrip) {
    // 978'307'200'250 ms after the Unix epoch is expected to encode as 0.25, which places the
    // encoder's zero 978'307'200 s after the epoch. The three records have artwork with a zero
    // byte, no artwork, and two bytes of artwork.
    const MusicLibraryCache cache{u"/music/"_s,
                                  QDateTime::fromMSecsSinceEpoch(978'307'200'250, QTimeZone::utc()),
                                  3,
                                  {record(0, QByteArray("\xFF\xD8\xFF\x00jpeg", 8)), record(1, std::nullopt),
                                   record(2, QByteArray("xy"))}};
    const QByteArray json = *encodeMusicLibraryCache(cache);
    // Compact form: no newlines and no space after colons.
    EXPECT_FALSE(json.contains('\n'));
    EXPECT_FALSE(json.contains(": "));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(object.value(u"lastScanned"_s).toDouble(), 0.25);
    EXPECT_EQ(object.value(u"files"_s).toArray().size(), 3);
    // Record 1 has no artwork, so the key is absent rather than null.
    EXPECT_FALSE(object.value(u"files"_s).toArray().at(1).toObject().contains(u"artworkData"_s));
    // Decoding the bytes must give an undamaged reading that equals the input field for field,
    // totalFiles as written included.
    const MusicLibraryCacheReading back = decodeMusicLibraryCache(json);
    ASSERT_TRUE(back.cache);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.cache->libraryPath, u"/music/"_s);
    EXPECT_EQ(back.cache->lastScanned, cache.lastScanned);
    EXPECT_EQ(back.cache->totalFiles, 3);
    EXPECT_EQ(back.cache->files, cache.files);

    // One infinite duration empties the whole encoding, just as in the record tests.
    MusicLibraryFile odd = record(1, std::nullopt);
    odd.duration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeMusicLibraryCache({u"/m"_s, QDateTime::currentDateTimeUtc(), 1, {odd}}));
}

// A file written by the earlier writer reads as before, field for field, its artwork byte for
// byte; another writer's escapes and key order read too, and totalFiles stays as stored.
TEST(MusicLibraryCacheFile, EarlierFilesReadAsBefore) {
    QTemporaryDir folder;
    const QString file = folder.filePath(u"MusicLibraryCache.json"_s);
    // The document is fixed text, so this checks reading, not the current writer. totalFiles 7
    // differs from the two files present and must be kept as stored, not recounted. The second
    // record's negative lastModified must read too.
    ASSERT_TRUE(files::writeFileAtomically(
        file,
        QByteArray(
            R"({"files":[{"id":"L20vQ2Fmw6kubXAz","filePath":"/m/Café.mp3","fileName":"Café.mp3","title":"Golden Hour","artist":"Mira Vale","album":"Nights","duration":215.5,"bpm":124,"fileSize":4200000,"lastModified":740000000.123,"artworkData":"/9j/AGpwZWc="},)"
            R"({"id":"L20vYi5tcDM=","filePath":"/m/b.mp3","fileName":"b.mp3","title":"b","artist":"Unknown Artist","fileSize":0,"lastModified":-1.5}],)"
            R"("libraryPath":"/m","lastScanned":740000001.25,"totalFiles":7})")));
    const MusicLibraryCacheReading read = readMusicLibraryCacheFile(file);
    ASSERT_TRUE(read.cache);
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.cache->libraryPath, u"/m"_s);
    // The expected date goes through the same conversion from reference seconds, so fractional
    // seconds are compared through a single function.
    EXPECT_EQ(read.cache->lastScanned, strictjson::fromReferenceSeconds(740000001.25));
    EXPECT_EQ(read.cache->totalFiles, 7);
    ASSERT_EQ(read.cache->files.size(), 2);
    const MusicLibraryFile& first = read.cache->files.at(0);
    EXPECT_EQ(first, (MusicLibraryFile{u"L20vQ2Fmw6kubXAz"_s, u"/m/Café.mp3"_s, u"Café.mp3"_s,
                                       u"Golden Hour"_s, u"Mira Vale"_s, u"Nights"_s, 215.5, qint64(124),
                                       4200000, strictjson::fromReferenceSeconds(740000000.123),
                                       QByteArray("\xFF\xD8\xFF\x00jpeg", 8)}));
    // bytes() yields the decoded content, which must match the original bytes including the zero
    // byte.
    EXPECT_EQ(first.artworkData->bytes(), QByteArray("\xFF\xD8\xFF\x00jpeg", 8));
    EXPECT_FALSE(read.cache->files.at(1).album);
    EXPECT_FALSE(read.cache->files.at(1).artworkData);

    const MusicLibraryCacheReading escaped = decodeMusicLibraryCache(
        R"({"libraryPath":"\/m\u00fcsic\ud83c\udfb5","lastScanned":0,"totalFiles":0,"extra":{"a":[1,null]},)"
        R"("files":[{"id":"x","filePath":"\/a","fileName":"a","title":"t","artist":"a","fileSize":1,"lastModified":0,"album":null,"artworkData":"\/9j\/AGpwZWc="}]})");
    ASSERT_TRUE(escaped.cache);
    EXPECT_FALSE(escaped.damaged);
    EXPECT_EQ(escaped.cache->libraryPath, u"/müsic🎵"_s);
    EXPECT_FALSE(escaped.cache->files.at(0).album);
    EXPECT_EQ(escaped.cache->files.at(0).artworkData, QByteArray("\xFF\xD8\xFF\x00jpeg", 8));
}

// A damaged document keeps what can be read of it, file by file, and says it is damaged:
// numbers out of range are refused, never wrapped; the cache's own fields that cannot be read
// take neutral values.
TEST(MusicLibraryCacheFile, DamagedDocumentsKeepWhatReads) {
    const QByteArray a(fileA);
    const QByteArray b(fileB);
    const QByteArray both = document(a + "," + b);
    // Replaces an exact substring in a copy, so each case edits one field of one file.
    auto with = [](QByteArray text, const char* from, const char* to) { return text.replace(from, to); };
    struct Case {
        const char* what;
        QByteArray text;
        QStringList kept;
    };
    // A file whose required field does not read is dropped whole; an optional that does not read
    // (duration, artwork) is cleared and the file kept. 99999999999999999999 exceeds 64 bits and
    // must be refused. 1e300 and 7400007777000.5 fit a double but not a date. Trailing text still
    // marks damage although both files are kept.
    const Case cases[] = {
        {"truncated in the second file", both.left(both.indexOf("b.mp3") + 3), {u"/a.mp3"_s}},
        {"no JSON", "not json", {}},
        {"empty", "", {}},
        {"a file is no object", document(a + ",1," + b), {u"/a.mp3"_s, u"/b.mp3"_s}},
        {"a file lacks its size", document(with(a, R"("fileSize":10,)", "") + "," + b), {u"/b.mp3"_s}},
        {"a size of 1e400",
         document(with(a, R"("fileSize":10)", R"("fileSize":1e400)") + "," + b),
         {u"/b.mp3"_s}},
        {"a size beyond 64 bits",
         document(with(a, R"("fileSize":10)", R"("fileSize":99999999999999999999)") + "," + b),
         {u"/b.mp3"_s}},
        {"a time of 1e400",
         document(a + "," + with(b, R"("lastModified":2.5)", R"("lastModified":1e400)")),
         {u"/a.mp3"_s}},
        {"a time beyond what a date holds",
         document(a + "," + with(b, R"("lastModified":2.5)", R"("lastModified":1e300)")),
         {u"/a.mp3"_s}},
        {"a time past the year 9999",
         document(a + "," + with(b, R"("lastModified":2.5)", R"("lastModified":7400007777000.5)")),
         {u"/a.mp3"_s}},
        {"a duration of 1e400",
         document(with(a, R"("fileSize")", R"("duration":1e400,"fileSize")") + "," + b),
         {u"/a.mp3"_s, u"/b.mp3"_s}},
        {"an artwork that is no Base64",
         document(with(a, R"("fileSize")", R"("artworkData":"no base64!","fileSize")") + "," + b),
         {u"/a.mp3"_s, u"/b.mp3"_s}},
        {"no totalFiles",
         document(a + "," + b, R"("libraryPath":"/m","lastScanned":1)"),
         {u"/a.mp3"_s, u"/b.mp3"_s}},
        {"a scan time of 1e400",
         document(a, R"("libraryPath":"/m","lastScanned":1e400,"totalFiles":1)"),
         {u"/a.mp3"_s}},
        {"text after the document", document(a + "," + b) + "x", {u"/a.mp3"_s, u"/b.mp3"_s}},
    };
    // All cases share one path; each atomic write replaces the previous content.
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = folder.filePath(u"MusicLibraryCache.json"_s);
        ASSERT_TRUE(files::writeFileAtomically(file, c.text));
        const MusicLibraryCacheReading read = readMusicLibraryCacheFile(file);
        EXPECT_TRUE(read.damaged);
        // Every damaged reading here must also carry a fault message.
        EXPECT_FALSE(read.fault.isEmpty());
        EXPECT_EQ(pathsOf(read.cache), c.kept);
        // These per-case checks confirm that the kept file lost only the bad optional.
        if (read.cache && QByteArrayView(c.what) == "a duration of 1e400") {
            EXPECT_FALSE(read.cache->files.at(0).duration);
        }
        if (read.cache && QByteArrayView(c.what) == "an artwork that is no Base64") {
            EXPECT_FALSE(read.cache->files.at(0).artworkData);
        }
        // With totalFiles missing, the value read equals the number of files kept, 2.
        if (read.cache && QByteArrayView(c.what) == "no totalFiles") {
            EXPECT_EQ(read.cache->totalFiles, 2);
        }
        if (read.cache && QByteArrayView(c.what) == "a scan time of 1e400") {
            // An unreadable scan time leaves an invalid date, while the files still load.
            EXPECT_FALSE(read.cache->lastScanned.isValid());
        }
    }
    // A missing file is not damage: the reading has no cache and no damage flag, so a first run
    // starts empty without a fault.
    EXPECT_FALSE(readMusicLibraryCacheFile(folder.filePath(u"missing.json"_s)).damaged);
    EXPECT_FALSE(readMusicLibraryCacheFile(folder.filePath(u"missing.json"_s)).cache);
}

// A large library's artwork stays in the file it was read from, checked on several threads,
// and reads back byte for byte; one bad image among many leaves only that file without artwork.
TEST(MusicLibraryCacheFile, ArtworkStaysInTheFile) {
    // 90 records. Every index with i % 4 == 3 (22 of them) has no artwork; the other 68 have 300
    // KiB plus the index, filled with the index byte so that each image differs.
    MusicLibraryCache cache{
        u"/music"_s, QDateTime::fromMSecsSinceEpoch(1'718'000'000'500, QTimeZone::utc()), 90, {}};
    for (int i = 0; i < 90; ++i)
        cache.files.append(record(
            i, i % 4 == 3 ? std::nullopt : std::optional(QByteArray(300 * 1024 + i, static_cast<char>(i)))));
    QTemporaryDir folder;
    const QString file = folder.filePath(u"MusicLibraryCache.json"_s);
    const QByteArray written = *encodeMusicLibraryCache(cache);
    ASSERT_TRUE(files::writeFileAtomically(file, written));
    // The reader is given its own pool to run on.
    QThreadPool pool;
    const MusicLibraryCacheReading back = readMusicLibraryCacheFile(file, &pool);
    ASSERT_TRUE(back.cache);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.cache->files, cache.files);
    // Record 5 holds 300*1024+5 = 307205 bytes of value 5; size() must report that decoded length.
    EXPECT_EQ(back.cache->files.at(5).artworkData->bytes(), QByteArray(300 * 1024 + 5, 5));
    EXPECT_EQ(back.cache->files.at(5).artworkData->size(), 300 * 1024 + 5);
    // The same library encoded again copies the artwork's text as it lies in the file.
    EXPECT_EQ(encodeMusicLibraryCache(*back.cache), written);

    QByteArray broken = written;
    // The last artwork key belongs to record 89, which has artwork (89 % 4 = 1). The key with its
    // opening quote is 15 characters long, so offset 20 is the sixth character of the Base64 text,
    // and '!' is outside the alphabet.
    const qsizetype artwork = broken.lastIndexOf("\"artworkData\":\"");
    broken[artwork + 20] = '!';
    ASSERT_TRUE(files::writeFileAtomically(file, broken));
    const MusicLibraryCacheReading damaged = readMusicLibraryCacheFile(file, &pool);
    EXPECT_TRUE(damaged.damaged);
    ASSERT_TRUE(damaged.cache);
    // All 90 files stay; only record 89 loses its image, and the other 89 still equal the
    // originals.
    ASSERT_EQ(damaged.cache->files.size(), 90);
    EXPECT_FALSE(damaged.cache->files.at(89).artworkData);
    for (int i = 0; i < 89; ++i)
        EXPECT_EQ(damaged.cache->files.at(i), cache.files.at(i));
}

// A cache file is read a window at a time: wherever a window ends (in a key, a string, an
// escape, a surrogate pair, a number, a literal, an artwork text or just before its quote), the
// file reads as its text does whole in memory, faults and what is kept included.
TEST(MusicLibraryCacheFile, AFileReadAWindowAtATimeReadsAsItsWholeText) {
    // A path with multibyte characters, a 3000-byte artwork that spans many windows, 301 bytes
    // whose length leaves Base64 padding, no artwork, and two bytes of artwork.
    const MusicLibraryCache cache{u"/müsic 🎵"_s,
                                  QDateTime::fromMSecsSinceEpoch(1'718'000'000'500, QTimeZone::utc()),
                                  4,
                                  {record(0, QByteArray(3000, 'x')), record(1, std::nullopt),
                                   record(2, QByteArray(301, '\xFE')), record(3, QByteArray("xy"))}};
    const QByteArray sound = *encodeMusicLibraryCache(cache);
    const QByteArray a(fileA);
    const QByteArray b(fileB);
    QByteArray nonCanonical = sound;
    // "xy" is written as eHk=. Changing k to l alters only the bits the decoder discards, so the
    // text still decodes to the same bytes but differs from what this encoder writes.
    nonCanonical.replace("eHk=", "eHl=");
    // Each text puts something a window edge can split: escapes, a lone high surrogate in
    // fileName, an escaped quote inside artwork text, cuts inside artwork text and inside a
    // number, a number of 2000 digits, a literal cut to nul, and trailing text.
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"as written", sound},
        {"escapes and surrogates",
         R"({"libraryPath":"\/m\u00fcsic\ud83c\udfb5","lastScanned":0,"totalFiles":0,"extra":{"a":[1,null,true,false]},)"
         R"("files":[{"id":"x","filePath":"\/a","fileName":"a\ud83c","title":"t\"","artist":"a","fileSize":1,"lastModified":0,"album":null,"artworkData":"\/9j\/AGpwZWc="}]})"},
        {"an artwork text with an escaped quote",
         document(QByteArray(a).replace(R"("fileSize")", R"("artworkData":"AAAA\"AAAA","fileSize")") + "," +
                  b)},
        {"an artwork text of another encoder", nonCanonical},
        {"cut in an artwork text", sound.left(sound.indexOf("\"artworkData\":\"") + 1000)},
        {"cut in a number", sound.left(sound.indexOf("\"fileSize\":") + 14)},
        {"a number of two thousand digits",
         document(
             QByteArray(a).replace(R"("fileSize":10)", QByteArray("\"fileSize\":" + QByteArray(2000, '7'))) +
             "," + b)},
        {"a literal cut short", document(QByteArray(a).replace(R"("fileSize")", R"("album":nul)"))},
        {"no JSON", "not json"},
        {"text after the document", document(a + "," + b) + "x"},
    };
    QTemporaryDir folder;
    const QString file = folder.filePath(u"MusicLibraryCache.json"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(files::writeFileAtomically(file, c.text));
        // The in-memory decode is the reference that every windowed read must match, faults
        // included.
        const MusicLibraryCacheReading whole = decodeMusicLibraryCache(c.text);
        // Windows of 1 to 7 bytes fall inside every multi-byte token; 13, 64 and 1000 end at
        // varied offsets; the default size is checked too.
        for (const qint64 window :
             {qint64(1), qint64(2), qint64(3), qint64(4), qint64(5), qint64(6), qint64(7), qint64(13),
              qint64(64), qint64(1000), defaultCacheWindowSize}) {
            SCOPED_TRACE(window);
            // No pool; the third argument is the window size in bytes.
            const MusicLibraryCacheReading read = readMusicLibraryCacheFile(file, nullptr, window);
            EXPECT_EQ(read.damaged, whole.damaged);
            EXPECT_EQ(read.fault, whole.fault);
            // A mismatch here ends the test, because the comparisons below need a cache on both
            // sides.
            ASSERT_EQ(read.cache.has_value(), whole.cache.has_value());
            if (!whole.cache)
                continue;
            EXPECT_EQ(read.cache->files, whole.cache->files);
            EXPECT_EQ(read.cache->libraryPath, whole.cache->libraryPath);
            EXPECT_EQ(read.cache->lastScanned, whole.cache->lastScanned);
            EXPECT_EQ(read.cache->totalFiles, whole.cache->totalFiles);
        }
    }
}

// The quick check of Base64 text takes exactly what the strict decoder takes.
TEST(MusicLibraryCacheFile, Base64CheckAgreesWithTheDecoder) {
    // The alphabet mixes Base64 characters, padding and characters outside Base64, so random texts
    // of 0 to 12 characters hit valid, invalid and non-canonical forms.
    const QByteArray alphabet = "AQgw+/=x\\!";
    // A fixed seed, so a failure repeats with the same texts.
    QRandomGenerator random(5);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text(random.bounded(13), 'A');
        for (char& ch : text)
            ch = alphabet.at(random.bounded(alphabet.size()));
        // strictBase64 decodes the text and is the reference that checkBase64 must agree with.
        const Base64Check check = checkBase64(text);
        const std::optional<QByteArray> decoded = strictjson::strictBase64(text);
        ASSERT_EQ(check.valid, decoded.has_value()) << text.constData();
        if (check.valid) {
            // canonical must hold exactly when the decoded bytes re-encode to the input, and size
            // must equal the decoded length.
            EXPECT_EQ(check.canonical, decoded->toBase64() == text) << text.constData();
            EXPECT_EQ(check.size, decoded->size()) << text.constData();
        }
    }
}

// The file a scan writes replaces the previous one only once it is finished and committed; an
// unfinished one leaves nothing behind. The finished content stays readable, committed or not.
TEST(MusicLibraryCacheFile, UnfinishedWriteKeepsThePreviousFile) {
    QTemporaryDir folder;
    const QString file = folder.filePath(u"MusicLibraryCache.json"_s);
    ASSERT_TRUE(files::writeFileAtomically(file, QByteArray("previous")));
    // One MiB of artwork, so the record's text is large.
    const MusicLibraryFile large = record(0, QByteArray(1 << 20, 'a'));
    QByteArray text;
    // Appends one record's text and returns where its artwork text lies within that text, as a
    // start and a length.
    const cachetext::TextRange artwork = cachetext::appendFileText(text, large);
    {
        // Destroyed without finish: nothing is left behind and the previous content stays.
        MusicLibraryCacheFileWriter unfinished(file);
        unfinished.append(text);
    }
    {
        // finish succeeds, but without commit the destination keeps its previous content.
        MusicLibraryCacheFileWriter uncommitted(file);
        uncommitted.append(text);
        EXPECT_TRUE(uncommitted.finish(u"/m"_s, QDateTime::currentDateTimeUtc(), 1));
    }
    EXPECT_EQ(files::readWholeFile(file), QByteArray("previous"));
    // No temporary file remains beside the cache, hidden files included.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"MusicLibraryCache.json"_s});

    const QDateTime now = QDateTime::currentDateTimeUtc();
    MusicLibraryCacheFileWriter complete(file);
    // append returns the offset in the file where its text begins; the two records follow each
    // other.
    const qint64 first = complete.append(text);
    const qint64 second = complete.append(text);
    // finish writes the cache's own fields and returns the finished content, still open for
    // reading.
    const std::shared_ptr<const files::OpenFile> content = complete.finish(u"/m"_s, now, 2);
    ASSERT_TRUE(content);
    // Only commit replaces the previous file.
    ASSERT_TRUE(complete.commit());
    const MusicLibraryCacheReading back = readMusicLibraryCacheFile(file);
    ASSERT_TRUE(back.cache);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.cache->files, (QList<MusicLibraryFile>{large, large}));
    // lastScanned reads back exactly as the now given to finish.
    EXPECT_EQ(back.cache->lastScanned, now);
    // Where the writer said the texts begin.
    EXPECT_EQ(ArtworkData::inCacheText(content, second + artwork.start, artwork.length, 1 << 20),
              *large.artworkData);
    // The first record begins right after cachetext::opening, so the offsets count from the file's
    // first byte.
    EXPECT_EQ(first, qint64(std::strlen(cachetext::opening)));
}
