/*
 * Checks the library's plain records and how they convert: a MusicLibraryFile's duration text, its
 * id, equality, hashing and JSON form; saved selections encoded to bytes and decoded with a damage
 * flag; the export formats' raw-value mapping; and which file a new SongMatch selects. Two helpers
 * build one record with every field set and one with each optional cleared. Most tests compare
 * against these two, so each round trip covers both shapes.
 */
#include "library/ExportFormat.h"
#include "library/MusicLibraryCache.h"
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

// Sets every field, each optional included, from a path with non-ASCII letters so that the id and
// the JSON text carry multibyte UTF-8; the artwork holds a zero byte.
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

// The same record with all four optionals cleared. Id, path and required fields stay, so the two
// helpers differ only in keys that JSON may leave out.
MusicLibraryFile bareFile() {
    MusicLibraryFile file = fullFile();
    file.album.reset();
    file.duration.reset();
    file.bpm.reset();
    file.artworkData.reset();
    return file;
}

} // namespace

// formattedDuration truncates toward zero and writes m:ss without an hours field.
TEST(MusicLibraryFileTest, FormattedDuration) {
    // 59.9 gives 0:59 rather than 1:00, which shows truncation. 3725 s is 62 min 5 s, written
    // 62:05 because minutes are not carried into hours. NaN reads as Unknown, the same as no
    // value.
    const std::pair<std::optional<double>, QString> cases[] = {{std::nullopt, u"Unknown"_s},
                                                               {0.0, u"0:00"_s},
                                                               {59.9, u"0:59"_s},
                                                               {60.0, u"1:00"_s},
                                                               {3725.0, u"62:05"_s},
                                                               {std::nan(""), u"Unknown"_s}};
    for (const auto& [duration, text] : cases) {
        // A default record each round, so duration is the only field that varies.
        MusicLibraryFile file;
        file.duration = duration;
        EXPECT_EQ(file.formattedDuration(), text);
    }
}

// The id is Base64 of the path's UTF-8 bytes; a path without UTF-8 form gets a random UUID.
TEST(MusicLibraryFileTest, IdFromPath) {
    // The expected id is built independently: the path's UTF-8 bytes, Base64, read as Latin-1
    // text. é takes two bytes in UTF-8, so a Latin-1 encoding of the path would not match.
    EXPECT_EQ(MusicLibraryFile::makeId(u"/m/é.mp3"_s),
              QString::fromLatin1(u"/m/é.mp3"_s.toUtf8().toBase64()));
    // For valid UTF-8, the byte overload and the string overload give the same id.
    EXPECT_EQ(MusicLibraryFile::makeId(QByteArray("/m/a.mp3")), MusicLibraryFile::makeId(u"/m/a.mp3"_s));
    // These bytes have no UTF-8 form, so the fallback applies: a UUID in its 36-character text
    // form, and a second call for the same bytes gives a different one.
    const QString uuid = MusicLibraryFile::makeId(QByteArray("/m/\xFF\xFE.mp3"));
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_NE(uuid, MusicLibraryFile::makeId(QByteArray("/m/\xFF\xFE.mp3")));
}

// Records of one path that differ in a field share the id but are not equal; equal ones hash alike.
TEST(MusicLibraryFileTest, EqualityAndHash) {
    // Only lastModified changes, so the id, which comes from the path, stays the same while
    // equality fails; equality therefore compares more than the id.
    const MusicLibraryFile before = fullFile();
    MusicLibraryFile after = before;
    after.lastModified = after.lastModified.addSecs(5);
    EXPECT_EQ(before.id, after.id);
    EXPECT_NE(before, after);
    MusicLibraryFile copy = before;
    EXPECT_EQ(copy, before);
    EXPECT_EQ(qHash(copy), qHash(before));
    // Clearing the artwork also breaks equality, so the optional artwork bytes take part in the
    // comparison.
    copy.artworkData.reset();
    EXPECT_NE(copy, before);
}

// JSON round trip with and without optionals; absent optionals write no key; null reads as absent.
TEST(MusicLibraryFileTest, JsonRoundTrip) {
    // toJson returns an optional that is empty when the record cannot be encoded, so each round
    // asserts it before reading it back.
    for (const MusicLibraryFile& file : {fullFile(), bareFile()}) {
        const auto json = toJson(file);
        ASSERT_TRUE(json);
        EXPECT_EQ(musicLibraryFileFromJson(*json), file);
    }
    // Absent optionals are omitted, not written as null.
    const QJsonObject bare = *toJson(bareFile());
    for (const auto key : {u"album", u"duration", u"bpm", u"artworkData"})
        EXPECT_FALSE(bare.contains(QStringView(key)));
    // An explicit null is read as absent, so a document that writes null keys still loads.
    QJsonObject withNull = bare;
    withNull.insert(u"album"_s, QJsonValue::Null);
    EXPECT_FALSE(musicLibraryFileFromJson(withNull)->album);
    // Artwork is written as standard Base64 of its bytes, padding included.
    EXPECT_EQ(toJson(fullFile())->value(u"artworkData"_s).toString(), u"/9j/AGpwZWc="_s);
}

// Wrong kinds and missing required keys reject the record; a non-finite duration cannot be encoded.
TEST(MusicLibraryFileTest, JsonRejections) {
    // Starts from an encoding known to read and breaks one key per round, so each rejection has a
    // single cause.
    const QJsonObject good = *toJson(bareFile());
    // fileSize must be an integral number (not a fraction, not a string), bpm integral, title a
    // string, lastModified a number, duration a number, artwork valid Base64, and id not null.
    const std::pair<QString, QJsonValue> faults[] = {
        {u"fileSize"_s, 1.5},        {u"fileSize"_s, u"10"_s},   {u"title"_s, 3},
        {u"lastModified"_s, u"x"_s}, {u"bpm"_s, 120.5},          {u"artworkData"_s, u"not base64!"_s},
        {u"duration"_s, u"3:00"_s},  {u"id"_s, QJsonValue::Null}};
    for (const auto& [key, value] : faults) {
        QJsonObject object = good;
        object.insert(key, value);
        // The key is printed on failure, to show which fault was accepted.
        EXPECT_FALSE(musicLibraryFileFromJson(object)) << key.toStdString();
    }
    // Removing a required key rejects the record as well.
    QJsonObject missing = good;
    missing.remove(u"fileSize"_s);
    EXPECT_FALSE(musicLibraryFileFromJson(missing));
    // Infinity has no JSON number form, so toJson fails. The cache encoder then fails for the
    // whole library when any one record cannot be encoded.
    MusicLibraryFile odd = bareFile();
    odd.duration = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(toJson(odd));
    EXPECT_FALSE(encodeMusicLibraryCache({u"/m"_s, QDateTime::currentDateTimeUtc(), 1, {odd}}));
}

// Saved selections: an array of objects as UTF-8 bytes, read element by element; whatever
// does not read marks the array damaged and costs only itself.
TEST(SavedSelectionTest, JsonArray) {
    // Millisecond dates, so the check below shows that savedAt keeps its fraction through the
    // round trip.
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

    // The insert goes right after the first object's closing brace, giving }x,{ ; the decoder must
    // still recover both elements around it.
    QByteArray strayCharacter = bytes;
    strayCharacter.insert(bytes.indexOf("},{") + 1, 'x');
    // Each case pairs damaged input with the request ids expected to survive. A leading bad
    // element is built as that object plus the encoded array without its '[', so the good elements
    // follow it. "cut off" ends just after the first object's '}', so only r1 is complete.
    // Elements that do not read are dropped; the rest stay in order.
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
        // Every case must report damage, including those where all good elements are kept.
        EXPECT_TRUE(decoded.damaged) << c.name;
        QStringList kept;
        for (const SavedSelection& selection : decoded.selections)
            kept.append(selection.requestId);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

// Export formats: all cases in order, exact raw-value lookup only.
TEST(ExportFormatTest, RawValues) {
    // The order is compared exactly, so adding or moving a format changes this expectation.
    EXPECT_EQ(allExportFormats(), (QList<ExportFormat>{ExportFormat::csv, ExportFormat::m3u8,
                                                       ExportFormat::serato, ExportFormat::rekordbox}));
    // Lookup takes only the full raw value; a short name or a different case gives no format.
    EXPECT_EQ(exportFormatFromRawValue(u"M3U8 Playlist (VirtualDJ)"_s), ExportFormat::m3u8);
    EXPECT_FALSE(exportFormatFromRawValue(u"m3u8"_s));
    EXPECT_FALSE(exportFormatFromRawValue(u"csv spreadsheet"_s));
    EXPECT_EQ(rawValue(ExportFormat::rekordbox), u"rekordbox XML"_s);
}

// A fresh match proposes its first candidate and is skipped without candidates.
TEST(SongMatchTest, FreshMatchDefaults) {
    // Only the id is set; the match takes its id from the request.
    RequestItem request;
    request.id = u"r1"_s;
    // With candidates, the constructor selects the first one and leaves the match unskipped.
    const SongMatch withCandidate(request, {fullFile()});
    EXPECT_EQ(withCandidate.id, u"r1"_s);
    EXPECT_EQ(withCandidate.selectedFile, fullFile());
    EXPECT_FALSE(withCandidate.isSkipped);
    // No candidates: nothing is selected and the match starts skipped.
    const SongMatch empty(request, {});
    EXPECT_TRUE(empty.isSkipped);
    EXPECT_FALSE(empty.selectedFile);
    // The five-argument constructor keeps the skip state it is given, here false, even with no
    // candidates and no selection.
    const SongMatch restored(u"r1"_s, request, {}, std::nullopt, false);
    EXPECT_FALSE(restored.isSkipped);
}
