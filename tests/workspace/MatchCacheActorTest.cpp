#include "workspace/MatchCacheActor.h"

#include "AudioFixtures.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/files/AtomicFile.h"
#include "platform/json/StrictJson.h"
#include "platform/settings/UserDefaults.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RefusingFolder.h"
#include "tests/support/WaitUntil.h"
#include "workspace/LiftedArtwork.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <qcoro/qcorotask.h>
#include <string>

using namespace Qt::StringLiterals;
using namespace velmor;

namespace {

RequestItem request(const QString& id) {
    return RequestItem{id,
                       u"ABC123"_s,
                       u"Golden Hour"_s,
                       u"Mira Vale"_s,
                       u"for the bride / groom"_s,
                       QDateTime::fromMSecsSinceEpoch(1'718'399'109'250, QTimeZone::utc()),
                       5,
                       6,
                       1,
                       std::nullopt};
}

MusicLibraryFile libraryFile(const QString& name, bool withArtwork = true) {
    MusicLibraryFile file;
    file.filePath = u"/music/Ünïcode/"_s + name;
    file.id = MusicLibraryFile::makeId(file.filePath);
    file.fileName = name;
    file.title = u"Golden Hour"_s;
    file.artist = u"Mira Vale"_s;
    file.duration = 201.25;
    file.fileSize = 1234;
    file.lastModified = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, QTimeZone::utc());
    if (withArtwork)
        file.artworkData = QByteArray("\xFF\xD8\xFFjpeg", 7);
    return file;
}

QDateTime wholeSeconds(const QDateTime& date) {
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), QTimeZone::utc());
}

struct MatchCacheFixture : ::testing::Test {
    QTemporaryDir home;
    QString folder = home.filePath(u"app/MatchCache"_s);

    std::unique_ptr<MatchCacheActor> actor() { return std::make_unique<MatchCacheActor>(folder); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folder);
        ASSERT_TRUE(files::writeFileAtomically(folder + u'/' + name, bytes));
    }
    // What the event's file holds now; nothing when it is missing or does not read whole.
    std::optional<MatchCacheActor::Entry> fileEntry(const QString& eventId) const {
        const std::optional<QByteArray> bytes = files::readWholeFile(folder + u'/' + eventId + u".json"_s);
        return bytes ? MatchCacheActor::decodeCacheFile(*bytes) : std::nullopt;
    }

    // A valid file of one event, as a JSON object to break in one place.
    static QJsonObject entryObject() {
        const SongMatch first(request(u"r1"_s), {libraryFile(u"a.mp3"_s), libraryFile(u"b.mp3"_s, false)});
        const SongMatch second(u"r2"_s, request(u"r2"_s), {}, std::nullopt, false);
        return QJsonObject{{u"eventId"_s, u"ABC123"_s},
                           {u"requestIds"_s, QJsonArray{u"r1"_s, u"r2"_s}},
                           {u"matches"_s, QJsonArray{MatchCacheActor::songMatchToDictionary(first),
                                                     MatchCacheActor::songMatchToDictionary(second)}},
                           {u"cachedAt"_s, u"2025-06-14T21:05:09Z"_s}};
    }
    static QByteArray bytes(const QJsonObject& object) { return QJsonDocument(object).toJson(); }
};

} // namespace

// Stored matches come back exactly as stored, from memory and, in a new run, from the file
// (dates cut to whole seconds, no defaults filled in).
TEST_F(MatchCacheFixture, StoreAndReloadRoundTrip) {
    const SongMatch chosen(u"r1"_s, request(u"r1"_s),
                           {libraryFile(u"a.mp3"_s), libraryFile(u"b.mp3"_s, false)},
                           libraryFile(u"b.mp3"_s, false), false);
    const SongMatch bare(u"r2"_s, request(u"r2"_s), {}, std::nullopt, false);
    const SongMatch skipped(u"r3"_s, request(u"r3"_s), {libraryFile(u"c.mp3"_s)}, std::nullopt, true);
    const QSet<QString> ids{u"r1"_s, u"r2"_s, u"r3"_s};
    {
        auto cache = actor();
        testing::internal::CaptureStdout();
        QCoro::waitFor(cache->storeMatches(u"ABC123"_s, ids, {chosen, bare, skipped}, true));
        // Visible at once, before or after the write.
        const auto entry = QCoro::waitFor(cache->cachedEntry(u"ABC123"_s));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->matches.size(), 3);
        QCoro::waitFor(cache->waitForPendingWrites());
        EXPECT_NE(testing::internal::GetCapturedStdout().find("💾 Saved match cache for event ABC123\n"),
                  std::string::npos);
    }
    auto cache = actor();
    testing::internal::CaptureStdout();
    const auto entry = QCoro::waitFor(cache->cachedEntry(u"ABC123"_s));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "📂 Loaded cache for event ABC123 with 3 matches\n"
                                                      "📂 Loaded 1 cached match sets from disk\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->requestIds, ids);
    EXPECT_EQ(entry->cleanOnly, true);
    ASSERT_EQ(entry->matches.size(), 3);
    const SongMatch& first = entry->matches[0];
    EXPECT_EQ(first.id, u"r1"_s);
    EXPECT_EQ(first.request.createdAt, wholeSeconds(chosen.request.createdAt));
    EXPECT_EQ(first.request.notes, chosen.request.notes);
    ASSERT_EQ(first.potentialMatches.size(), 2);
    MusicLibraryFile expected = libraryFile(u"a.mp3"_s);
    expected.lastModified = wholeSeconds(expected.lastModified);
    EXPECT_EQ(first.potentialMatches[0], expected);
    EXPECT_EQ(first.selectedFile->fileName, u"b.mp3"_s);
    EXPECT_FALSE(first.isSkipped);
    EXPECT_TRUE(entry->matches[1].potentialMatches.isEmpty());
    EXPECT_FALSE(entry->matches[1].isSkipped);
    EXPECT_FALSE(entry->matches[1].selectedFile);
    EXPECT_TRUE(entry->matches[2].isSkipped);
    EXPECT_FALSE(entry->matches[2].selectedFile);
}

// Covers of real size (hundreds of kilobytes of Base64, read without parsing them) come back
// byte for byte; a large artwork text that is not Base64 costs only that file's artwork, and a
// stored text shaped like the reader's own mark for lifted artwork is no artwork.
TEST_F(MatchCacheFixture, LargeArtworkReadsBackWhereItLies) {
    QByteArray cover(150'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < cover.size(); ++i)
        cover[i] = static_cast<char>(i * 7919 % 251);
    MusicLibraryFile large = libraryFile(u"large.mp3"_s);
    large.artworkData = cover;
    {
        auto cache = actor();
        QCoro::waitFor(cache->storeMatches(u"BIG001"_s, {u"r1"_s}, {SongMatch(request(u"r1"_s), {large})}));
        QCoro::waitFor(cache->waitForPendingWrites());
    }
    // The same file with its cover's text damaged, and with a mark-shaped text in its place.
    const QByteArray stored = *files::readWholeFile(folder + u"/BIG001.json"_s);
    const QByteArray text = cover.toBase64();
    ASSERT_TRUE(stored.contains(text));
    writeFile(u"BAD001.json"_s, QByteArray(stored).replace(text, QByteArray(text).replace(1000, 1, "*")));
    writeFile(u"MARK01.json"_s, QByteArray(stored).replace(text, "\\u0001abc:0"));

    auto cache = actor();
    const auto entry = QCoro::waitFor(cache->cachedEntry(u"BIG001"_s));
    ASSERT_TRUE(entry && entry->matches.size() == 1);
    ASSERT_TRUE(entry->matches[0].potentialMatches.value(0).artworkData);
    EXPECT_EQ(entry->matches[0].potentialMatches[0].artworkData->bytes(), cover);
    EXPECT_EQ(entry->matches[0].selectedFile->artworkData->bytes(), cover);
    for (const QString& event : {u"BAD001"_s, u"MARK01"_s}) {
        const auto damaged = QCoro::waitFor(cache->cachedEntry(event));
        ASSERT_TRUE(damaged && damaged->matches.size() == 1) << event.toStdString();
        EXPECT_EQ(damaged->matches[0].potentialMatches.value(0).fileName, u"large.mp3"_s);
        EXPECT_FALSE(damaged->matches[0].potentialMatches[0].artworkData) << event.toStdString();
        EXPECT_EQ(QDir(folder).entryList({event + u".json.damaged-*"_s}, QDir::Files).size(), 1);
    }
}

TEST_F(MatchCacheFixture, StoredEntryWinsOverOlderFile) {
    writeFile(u"ABC123.json"_s, bytes(entryObject()));
    auto cache = actor();
    QCoro::waitFor(cache->storeMatches(u"ABC123"_s, {u"new"_s}, {}));
    const auto entry = QCoro::waitFor(cache->cachedEntry(u"ABC123"_s));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->requestIds, QSet<QString>{u"new"_s});
}

// The file form: pretty-printed, dates as whole-second UTC text, optional keys only when present.
TEST_F(MatchCacheFixture, FileForm) {
    auto cache = actor();
    QCoro::waitFor(cache->storeMatches(u"ABC123"_s, {u"r1"_s},
                                       {SongMatch(request(u"r1"_s), {libraryFile(u"b.mp3"_s, false)})}));
    QCoro::waitFor(cache->waitForPendingWrites());
    const QByteArray text = *files::readWholeFile(folder + u"/ABC123.json"_s);
    EXPECT_TRUE(text.contains("\n    "));
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(root.value(u"eventId"_s).toString(), u"ABC123"_s);
    EXPECT_TRUE(strictjson::internetDateFromText(root.value(u"cachedAt"_s).toString()));
    const QJsonObject match = root.value(u"matches"_s).toArray().at(0).toObject();
    EXPECT_EQ(match.value(u"request"_s).toObject().value(u"createdAt"_s).toString(),
              u"2024-06-14T21:05:09Z"_s);
    EXPECT_FALSE(match.value(u"request"_s).toObject().contains(u"artworkURL"_s));
    const QJsonObject candidate = match.value(u"potentialMatches"_s).toArray().at(0).toObject();
    EXPECT_FALSE(candidate.contains(u"artworkData"_s));
    EXPECT_FALSE(candidate.contains(u"bpm"_s));
    EXPECT_EQ(candidate.value(u"lastModified"_s).toString(), u"2023-11-14T22:13:20Z"_s);
}

namespace {

QJsonObject withFirstMatch(const std::function<void(QJsonObject&)>& change) {
    QJsonObject root = MatchCacheFixture::entryObject();
    QJsonArray matches = root.value(u"matches"_s).toArray();
    QJsonObject first = matches.at(0).toObject();
    change(first);
    matches[0] = first;
    root.insert(u"matches"_s, matches);
    return root;
}

void withFirstCandidate(QJsonObject& match, const std::function<void(QJsonObject&)>& change) {
    QJsonArray candidates = match.value(u"potentialMatches"_s).toArray();
    QJsonObject candidate = candidates.at(0).toObject();
    change(candidate);
    candidates[0] = candidate;
    match.insert(u"potentialMatches"_s, candidates);
}

void withMember(QJsonObject& object, const QString& key, const std::function<void(QJsonObject&)>& change) {
    QJsonObject member = object.value(key).toObject();
    change(member);
    object.insert(key, member);
}

QByteArray bytesOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

// A summary of what an entry kept: "id:candidates:selected file:skipped" per match.
QStringList kept(const std::optional<MatchCacheActor::Entry>& entry) {
    QStringList rows;
    if (!entry)
        return {u"<none>"_s};
    for (const SongMatch& match : entry->matches)
        rows.append(match.id + u':' + QString::number(match.potentialMatches.size()) + u':' +
                    (match.selectedFile ? match.selectedFile->fileName : u"-"_s) + u':' +
                    (match.isSkipped ? u"skipped"_s : u"kept"_s));
    return rows;
}

QStringList sortedIds(const std::optional<MatchCacheActor::Entry>& entry) {
    QStringList ids = entry ? QStringList(entry->requestIds.begin(), entry->requestIds.end()) : QStringList();
    ids.sort();
    return ids;
}

} // namespace

// Damaged files on disk, then the first lookup and the program's next save: each file is moved
// aside as it was, what reads of it, match by match, is kept and written back in its place, and
// a request whose match could not be read leaves the request-id set so that it is matched
// afresh rather than left without a row.
TEST_F(MatchCacheFixture, DamagedFilesKeepWhatReads) {
    const QByteArray sound = bytes(entryObject());
    const struct {
        const char* event;
        QByteArray damaged;
        QStringList matches;
        QStringList requestIds;
    } cases[] = {
        {"FRAC01",
         bytesOf(withFirstMatch([](QJsonObject& m) {
             withMember(m, u"request"_s,
                        [](QJsonObject& r) { r.insert(u"createdAt"_s, u"2025-06-14T21:05:09.250Z"_s); });
         })),
         {u"r2:0:-:kept"_s},
         {u"r2"_s}},
        {"SCORE1",
         bytesOf(withFirstMatch([](QJsonObject& m) {
             withMember(m, u"request"_s, [](QJsonObject& r) { r.insert(u"score"_s, 1e300); });
         })),
         {u"r2:0:-:kept"_s},
         {u"r2"_s}},
        {"SIZE01",
         bytesOf(withFirstMatch(
             [](QJsonObject& m) { withFirstCandidate(m, [](QJsonObject& c) { c.remove(u"fileSize"_s); }); })),
         {u"r1:1:a.mp3:kept"_s, u"r2:0:-:kept"_s},
         {u"r1"_s, u"r2"_s}},
        {"NEG001",
         bytesOf(withFirstMatch([](QJsonObject& m) {
             withFirstCandidate(m, [](QJsonObject& c) { c.insert(u"fileSize"_s, -1); });
         })),
         {u"r1:1:a.mp3:kept"_s, u"r2:0:-:kept"_s},
         {u"r1"_s, u"r2"_s}},
        {"SEL001",
         bytesOf(withFirstMatch([](QJsonObject& m) {
             withMember(m, u"selectedFile"_s,
                        [](QJsonObject& f) { f.insert(u"lastModified"_s, u"yesterday"_s); });
         })),
         {u"r1:2:-:kept"_s, u"r2:0:-:kept"_s},
         {u"r1"_s, u"r2"_s}},
        {"ART001",
         bytesOf(withFirstMatch([](QJsonObject& m) {
             withFirstCandidate(m, [](QJsonObject& c) { c.insert(u"artworkData"_s, u"/9j/\n4A=="_s); });
         })),
         {u"r1:2:a.mp3:kept"_s, u"r2:0:-:kept"_s},
         {u"r1"_s, u"r2"_s}},
        {"NUM001",
         [] {
             QJsonObject root = entryObject();
             root.insert(u"requestIds"_s, QJsonArray{u"r1"_s, 7});
             return bytesOf(root);
         }(),
         {u"r1:2:a.mp3:kept"_s, u"r2:0:-:kept"_s},
         {u"r1"_s, u"r2"_s}},
        {"STRAY1",
         QByteArray(sound).insert(sound.indexOf("\"isSkipped\""), '#'),
         {u"r1:2:a.mp3:kept"_s, u"r2:0:-:kept"_s},
         {u"r1"_s, u"r2"_s}},
        {"CUTOFF", sound.left(sound.lastIndexOf("\"potentialMatches\"")), {u"r1:2:a.mp3:kept"_s}, {u"r1"_s}},
        {"BROKEN", "{ not json", {u"<none>"_s}, {}},
        {"CHANGE",
         [] {
             QJsonObject root = entryObject();
             root.insert(u"libraryChanged"_s, u"yes"_s);
             return bytesOf(root);
         }(),
         {u"r1:2:a.mp3:kept"_s, u"r2:0:-:kept"_s},
         {u"r1"_s, u"r2"_s}},
    };
    for (const auto& c : cases)
        writeFile(QString::fromLatin1(c.event) + u".json"_s, c.damaged);

    auto cache = actor();
    testing::internal::CaptureStdout();
    QCoro::waitFor(cache->cachedEntry(u"FRAC01"_s));
    QCoro::waitFor(cache->waitForLoading());
    QCoro::waitFor(cache->waitForPendingWrites());
    const std::string log = testing::internal::GetCapturedStdout();
    for (const auto& c : cases) {
        const QString event = QString::fromLatin1(c.event);
        const auto entry = QCoro::waitFor(cache->cachedEntry(event));
        EXPECT_EQ(kept(entry), c.matches) << c.event;
        EXPECT_EQ(sortedIds(entry), c.requestIds) << c.event;
        const QString path = folder + u'/' + event + u".json"_s;
        EXPECT_NE(log.find("⚠️ Moved aside a damaged file: " + path.toStdString()), std::string::npos)
            << c.event;
        const QStringList copies = QDir(folder).entryList({event + u".json.damaged-*"_s}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << c.event;
        EXPECT_EQ(files::readWholeFile(folder + u'/' + copies[0]), c.damaged) << c.event;
        // In its place: what was kept, reading whole.
        if (entry) {
            QStringList faults;
            const auto rewritten = MatchCacheActor::decodeCacheFile(*files::readWholeFile(path), &faults);
            EXPECT_TRUE(faults.isEmpty()) << c.event << ": " << faults.join(u"; "_s).toStdString();
            EXPECT_EQ(kept(rewritten), c.matches) << c.event;
        } else {
            EXPECT_FALSE(QFile::exists(path)) << c.event;
        }
    }

    // A mark of an older library that does not read counts as one: matching afresh keeps the
    // DJ's decisions, trusting the matches could keep candidates a scan replaced.
    EXPECT_TRUE(QCoro::waitFor(cache->cachedEntry(u"CHANGE"_s)).value().libraryChanged);
    EXPECT_FALSE(QCoro::waitFor(cache->cachedEntry(u"SIZE01"_s)).value().libraryChanged);

    // The next save of an event and the next start: the copies stay, nothing is moved again.
    QCoro::waitFor(cache->updateMatchChoice(u"FRAC01"_s, u"r2"_s, libraryFile(u"z.mp3"_s), false));
    QCoro::waitFor(cache->waitForPendingWrites());
    auto next = actor();
    testing::internal::CaptureStdout();
    EXPECT_EQ(kept(QCoro::waitFor(next->cachedEntry(u"FRAC01"_s))), QStringList{u"r2:0:z.mp3:kept"_s});
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Moved aside"), std::string::npos);
    EXPECT_EQ(QDir(folder).entryList({u"*.damaged-*"_s}, QDir::Files).size(), std::size(cases));
}

namespace {

// An event's file as the program writes it: `count` matches, each with a cover of real size
// on its candidate and its chosen file, so that the file is read in several pieces.
QByteArray coverOf(const QString& eventId) {
    QByteArray cover(150'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < cover.size(); ++i)
        cover[i] = static_cast<char>((i * 7919 + eventId.at(0).unicode()) % 251);
    return cover;
}

QByteArray eventFile(const QString& eventId, int count) {
    MusicLibraryFile file = libraryFile(u"cover.mp3"_s);
    file.artworkData = coverOf(eventId);
    MatchCacheActor::Entry entry;
    for (int i = 0; i < count; ++i) {
        const QString id = eventId + u'-' + QString::number(i);
        entry.requestIds.insert(id);
        entry.matches.append(SongMatch(request(id), {file}));
    }
    return MatchCacheActor::encodeCacheFile(eventId, entry, QDateTime::currentDateTimeUtc());
}

// The loading's lines of a log, in order, a moved-aside line without its reason.
QStringList loadingLines(const std::string& log) {
    QStringList lines;
    for (const QString& line : QString::fromStdString(log).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"📂"_s))
            lines.append(line);
        else if (line.startsWith(u"⚠️"_s))
            lines.append(line.left(line.indexOf(u" ("_s)));
    }
    return lines;
}

} // namespace

// The first lookup's reading takes in every file of the folder in listing order, damaged ones
// among sound ones: the entries and log lines of one file read after another,
// each damaged file moved aside just before its own line, and the file of an event stored
// before the lookup not read at all.
TEST_F(MatchCacheFixture, FirstLookupTakesEveryFileInListingOrder) {
    const QByteArray cutOff = eventFile(u"D00004"_s, 2);
    const auto moved = [&](const char* event) -> QString {
        return u"⚠️ Moved aside a damaged file: "_s + folder + u'/' + QString::fromLatin1(event) +
               u".json"_s;
    };
    const struct {
        const char* event;
        QByteArray text;
        QStringList lines; // what the loading logs of it
        qsizetype matches; // kept; -1 for no entry
    } cases[] = {
        {"A00001", eventFile(u"A00001"_s, 3), {u"📂 Loaded cache for event A00001 with 3 matches"_s}, 3},
        {"B00002", "{ not json", {moved("B00002")}, -1},
        {"C00003", eventFile(u"C00003"_s, 2), {u"📂 Loaded cache for event C00003 with 2 matches"_s}, 2},
        // Cut off in the second match's cover.
        {"D00004",
         cutOff.left(cutOff.indexOf("\"artworkData\"", cutOff.indexOf("\"D00004-1\",\n")) + 90'000),
         {moved("D00004"), u"📂 Loaded cache for event D00004 with 1 matches"_s},
         1},
        {"E00005", eventFile(u"E00005"_s, 0), {u"📂 Loaded cache for event E00005 with 0 matches"_s}, 0},
        {"F00006", "{ stored in this run before the first lookup", {}, 1},
    };
    for (const auto& c : cases)
        writeFile(QString::fromLatin1(c.event) + u".json"_s, c.text);

    auto cache = actor();
    QCoro::waitFor(cache->storeMatches(u"F00006"_s, {u"f"_s}, {SongMatch(request(u"f"_s), {})}));
    testing::internal::CaptureStdout();
    QCoro::waitFor(cache->cachedEntry(u"A00001"_s));
    QCoro::waitFor(cache->waitForLoading());
    const std::string log = testing::internal::GetCapturedStdout();
    QStringList expected;
    for (const auto& c : cases)
        expected.append(c.lines);
    expected.append(u"📂 Loaded 5 cached match sets from disk"_s);
    EXPECT_EQ(loadingLines(log), expected);
    for (const auto& c : cases) {
        const QString event = QString::fromLatin1(c.event);
        const auto entry = QCoro::waitFor(cache->cachedEntry(event));
        EXPECT_EQ(entry ? entry->matches.size() : -1, c.matches) << c.event;
        const QStringList copies = QDir(folder).entryList({event + u".json.damaged-*"_s}, QDir::Files);
        ASSERT_EQ(copies.size(), c.lines.value(0).startsWith(u"⚠️"_s) ? 1 : 0) << c.event;
        if (!copies.isEmpty()) {
            EXPECT_EQ(files::readWholeFile(folder + u'/' + copies[0]), c.text) << c.event;
        }
    }
    // Covers of real size come back byte for byte, the chosen files' as well.
    const auto sound = QCoro::waitFor(cache->cachedEntry(u"C00003"_s));
    ASSERT_TRUE(sound && sound->matches.size() == 2);
    EXPECT_EQ(sound->matches[1].potentialMatches[0].artworkData->bytes(), coverOf(u"C00003"_s));
    EXPECT_EQ(sound->matches[1].selectedFile->artworkData->bytes(), coverOf(u"C00003"_s));
}

namespace {

// Holds the readings of chosen events' files on the threads reading them until each is let
// go, and tells which files were begun, in order. Every hold ends at the latest after
// `patience`, so that a lookup that waits for a held file ends (and its test fails) instead of
// hanging.
class ReadingHold {
public:
    explicit ReadingHold(QSet<QString> held, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : held_(std::move(held)), deadline_(std::chrono::steady_clock::now() + patience) {}

    MatchCacheActor::ReadingHandler handler() {
        return [this](const QString& eventId) {
            std::unique_lock lock(mutex_);
            begun_.append(eventId);
            changed_.wait_until(lock, deadline_, [&] { return !held_.contains(eventId); });
        };
    }
    void letGo(const QString& eventId) {
        const std::lock_guard lock(mutex_);
        held_.remove(eventId);
        changed_.notify_all();
    }
    void letGoAll() {
        const std::lock_guard lock(mutex_);
        held_.clear();
        changed_.notify_all();
    }
    // Whether the patience ran out: a reading was held no longer.
    bool ranOut() const { return std::chrono::steady_clock::now() >= deadline_; }
    QStringList begun() const {
        const std::lock_guard lock(mutex_);
        return begun_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QSet<QString> held_;
    QStringList begun_;
    const std::chrono::steady_clock::time_point deadline_;
};

// A store of the fixture's folder after its first lookup, of `eventId`, which answered with the
// event's entry while `hold` kept the other files.
std::unique_ptr<MatchCacheActor> lookedUpWhileHeld(MatchCacheFixture& fixture, ReadingHold& hold,
                                                   const QString& eventId,
                                                   std::optional<MatchCacheActor::Entry>* entry = nullptr) {
    auto cache = fixture.actor();
    cache->setReadingHandler(hold.handler());
    std::optional<MatchCacheActor::Entry> found = QCoro::waitFor(cache->cachedEntry(eventId));
    EXPECT_FALSE(hold.ranOut()) << "the lookup waited for the other files";
    EXPECT_TRUE(found) << "no entry for " << eventId.toStdString();
    if (entry)
        *entry = std::move(found);
    return cache;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// An operation of the store under way, awaited on the main thread's event loop.
template <typename T> struct UnderWay {
    explicit UnderWay(QCoro::Task<T> operation) : task(run(std::move(operation))) {}
    QCoro::Task<void> run(QCoro::Task<T> operation) {
        result = co_await std::move(operation);
        done = true;
    }
    std::optional<T> result;
    bool done = false;
    QCoro::Task<void> task;
};

// An operation without a result, as one with a result.
QCoro::Task<bool> finished(QCoro::Task<void> operation) {
    co_await std::move(operation);
    co_return true;
}

} // namespace

// The first lookup reads the looked-up event's own file first and answers as soon as it is
// read, the other files of the folder still unread; they are read after it, in the background,
// and taken in listing order, damage and all, and the closing line comes once all are. No file
// is read twice.
TEST_F(MatchCacheFixture, FirstLookupAnswersFromItsOwnFileTheOthersReadAfterIt) {
    writeFile(u"A00001.json"_s, eventFile(u"A00001"_s, 3));
    writeFile(u"B00002.json"_s, eventFile(u"B00002"_s, 2));
    writeFile(u"C00003.json"_s, eventFile(u"C00003"_s, 1));
    writeFile(u"D00004.json"_s, "{ not json");
    ReadingHold hold({u"A00001"_s, u"C00003"_s, u"D00004"_s});
    testing::internal::CaptureStdout();
    std::optional<MatchCacheActor::Entry> entry;
    auto cache = lookedUpWhileHeld(*this, hold, u"B00002"_s, &entry);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->matches.size(), 2);
    EXPECT_EQ(hold.begun().value(0), u"B00002"_s);
    EXPECT_EQ(loadingLines(testing::internal::GetCapturedStdout()),
              QStringList{u"📂 Loaded cache for event B00002 with 2 matches"_s});
    EXPECT_TRUE(QCoro::waitFor(cache->isLoaded()));

    testing::internal::CaptureStdout();
    hold.letGoAll();
    QCoro::waitFor(cache->waitForLoading());
    EXPECT_EQ(loadingLines(testing::internal::GetCapturedStdout()),
              (QStringList{u"📂 Loaded cache for event A00001 with 3 matches"_s,
                           u"📂 Loaded cache for event C00003 with 1 matches"_s,
                           u"⚠️ Moved aside a damaged file: "_s + folder + u"/D00004.json"_s,
                           u"📂 Loaded 3 cached match sets from disk"_s}));
    EXPECT_EQ(QCoro::waitFor(cache->cachedEntry(u"A00001"_s)).value().matches.size(), 3);

    // Every file read once: nothing more to read, nothing more to say.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QCoro::waitFor(cache->cachedEntry(u"D00004"_s)));
    QCoro::waitFor(cache->waitForLoading());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(sorted(hold.begun()), (QStringList{u"A00001"_s, u"B00002"_s, u"C00003"_s, u"D00004"_s}));
}

// A lookup of another event while the folder is read waits for that event's file alone: read
// at once, or, when its reading is under way, until that reading is done, the other files
// still unread.
TEST_F(MatchCacheFixture, ALookupDuringTheReadingWaitsForItsOwnFileAlone) {
    for (const QString& event : {u"A00001"_s, u"B00002"_s, u"C00003"_s, u"D00004"_s})
        writeFile(event + u".json"_s, eventFile(event, 2));
    ReadingHold hold({u"B00002"_s, u"C00003"_s, u"D00004"_s});
    testing::internal::CaptureStdout();
    auto cache = lookedUpWhileHeld(*this, hold, u"A00001"_s);

    UnderWay<std::optional<MatchCacheActor::Entry>> second(cache->cachedEntry(u"C00003"_s));
    test::pause(std::chrono::milliseconds(200));
    EXPECT_FALSE(second.done) << "answered before its file was read";
    hold.letGo(u"C00003"_s);
    ASSERT_TRUE(test::waitUntil([&] { return second.done; }, std::chrono::seconds(3)));
    EXPECT_FALSE(hold.ranOut()) << "the second lookup waited for the other files";
    ASSERT_TRUE(second.result && *second.result);
    EXPECT_EQ((*second.result)->matches.size(), 2);
    QCoro::waitFor(std::move(second.task));

    hold.letGoAll();
    QCoro::waitFor(cache->waitForLoading());
    const QStringList lines = loadingLines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(lines, (QStringList{u"📂 Loaded cache for event A00001 with 2 matches"_s,
                                  u"📂 Loaded cache for event C00003 with 2 matches"_s,
                                  u"📂 Loaded cache for event B00002 with 2 matches"_s,
                                  u"📂 Loaded cache for event D00004 with 2 matches"_s,
                                  u"📂 Loaded 4 cached match sets from disk"_s}));
}

// What the DJ's program does while the folder is read in the background stands: a store or a
// choice for an event whose file is not read yet waits for that file alone and then changes what
// it holds, so no reading that ends later undoes it. What the DJ decided in the file carries over
// as from any entry (a skip on a match without candidates stays the DJ's), and a damaged file is
// moved aside as it was, the newer file in its place.
TEST_F(MatchCacheFixture, StoresAndChoicesDuringTheReadingAreNotUndoneByIt) {
    // Matched afresh while its file is gone from the library: no candidate, skipped.
    const SongMatch gone(u"gone"_s, request(u"gone"_s), {}, std::nullopt, true);
    MatchCacheActor::Entry skipped{{u"gone"_s}, {gone}};
    skipped.skippedByDJ = {u"gone"_s};
    writeFile(u"A00001.json"_s, eventFile(u"A00001"_s, 1));
    writeFile(u"B00002.json"_s,
              MatchCacheActor::encodeCacheFile(u"B00002"_s, skipped, QDateTime::currentDateTimeUtc()));
    writeFile(u"C00003.json"_s, "{ not json");
    writeFile(u"D00004.json"_s, eventFile(u"D00004"_s, 2));
    ReadingHold hold({u"B00002"_s, u"C00003"_s, u"D00004"_s});
    auto cache = lookedUpWhileHeld(*this, hold, u"A00001"_s);

    testing::internal::CaptureStdout();
    const SongMatch newer(request(u"new"_s), {libraryFile(u"n.mp3"_s)});
    UnderWay<bool> storeB(finished(cache->storeMatches(u"B00002"_s, {u"gone"_s, u"new"_s}, {gone, newer})));
    UnderWay<bool> storeC(finished(cache->storeMatches(u"C00003"_s, {u"new"_s}, {newer})));
    UnderWay<bool> choice(finished(cache->updateMatchChoice(u"D00004"_s, u"D00004-1"_s, std::nullopt, true)));
    for (auto [event, change] :
         {std::pair{u"B00002"_s, &storeB}, {u"C00003"_s, &storeC}, {u"D00004"_s, &choice}}) {
        test::pause(std::chrono::milliseconds(100));
        EXPECT_FALSE(change->done) << event.toStdString() << ": done before its file was read";
        hold.letGo(event);
        ASSERT_TRUE(test::waitUntil([&] { return change->done; }, std::chrono::seconds(3)))
            << event.toStdString();
        QCoro::waitFor(std::move(change->task));
    }
    EXPECT_FALSE(hold.ranOut()) << "a change waited for the other files";
    QCoro::waitFor(cache->waitForLoading());
    QCoro::waitFor(cache->waitForPendingWrites());
    const std::string log = testing::internal::GetCapturedStdout();

    const QStringList storedB{u"gone:0:-:skipped"_s, u"new:1:n.mp3:kept"_s};
    const QStringList storedC{u"new:1:n.mp3:kept"_s};
    const QStringList chosenD{u"D00004-0:1:cover.mp3:kept"_s, u"D00004-1:1:-:skipped"_s};
    const auto b = QCoro::waitFor(cache->cachedEntry(u"B00002"_s));
    EXPECT_EQ(kept(b), storedB);
    EXPECT_EQ(b.value().skippedByDJ, QSet<QString>{u"gone"_s});
    EXPECT_EQ(kept(QCoro::waitFor(cache->cachedEntry(u"C00003"_s))), storedC);
    EXPECT_EQ(kept(QCoro::waitFor(cache->cachedEntry(u"D00004"_s))), chosenD);
    EXPECT_NE(log.find("📂 Loaded 4 cached match sets from disk"), std::string::npos);
    const QStringList copies = QDir(folder).entryList({u"*.damaged-*"_s}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].startsWith(u"C00003.json."_s));
    EXPECT_EQ(files::readWholeFile(folder + u'/' + copies[0]), QByteArray("{ not json"));

    // The next start reads what this run left.
    auto next = actor();
    const auto nextB = QCoro::waitFor(next->cachedEntry(u"B00002"_s));
    EXPECT_EQ(kept(nextB), storedB);
    EXPECT_EQ(nextB.value().skippedByDJ, QSet<QString>{u"gone"_s});
    EXPECT_EQ(kept(QCoro::waitFor(next->cachedEntry(u"C00003"_s))), storedC);
    EXPECT_EQ(kept(QCoro::waitFor(next->cachedEntry(u"D00004"_s))), chosenD);
}

// A completed scan's clearing while the folder is read in the background takes in every file
// first, so that the DJ's decisions in the files not read yet are kept and marked, and no
// reading that ends after it brings back an entry or file it cleared.
TEST_F(MatchCacheFixture, AClearingDuringTheReadingTakesInEveryFileFirstAndStays) {
    const QList<MusicLibraryFile> two{libraryFile(u"a.mp3"_s), libraryFile(u"b.mp3"_s)};
    const SongMatch picked(u"picked"_s, request(u"picked"_s), two, libraryFile(u"b.mp3"_s), false);
    const SongMatch proposed(request(u"proposed"_s), two);
    const auto write = [&](const QString& event, const QList<SongMatch>& matches) {
        MatchCacheActor::Entry entry;
        for (const SongMatch& match : matches)
            entry.requestIds.insert(match.id);
        entry.matches = matches;
        writeFile(event + u".json"_s,
                  MatchCacheActor::encodeCacheFile(event, entry, QDateTime::currentDateTimeUtc()));
    };
    write(u"A00001"_s, {proposed});
    write(u"B00002"_s, {proposed, picked});
    write(u"C00003"_s, {proposed});
    write(u"D00004"_s, {picked});
    ReadingHold hold({u"B00002"_s, u"C00003"_s, u"D00004"_s});
    testing::internal::CaptureStdout();
    auto cache = lookedUpWhileHeld(*this, hold, u"A00001"_s);

    // Let go while the clearing runs.
    QTimer letGo;
    letGo.setSingleShot(true);
    QObject::connect(&letGo, &QTimer::timeout, [&] { hold.letGoAll(); });
    letGo.start(200);
    QCoro::waitFor(cache->clearAll());
    QCoro::waitFor(cache->waitForLoading());
    QCoro::waitFor(cache->waitForPendingWrites());
    const std::string log = testing::internal::GetCapturedStdout();
    const auto loaded = log.find("📂 Loaded 4 cached match sets from disk");
    EXPECT_NE(loaded, std::string::npos);
    EXPECT_LT(loaded, log.find("🧹 Cleared all match caches"));

    const auto b = QCoro::waitFor(cache->cachedEntry(u"B00002"_s));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->libraryChanged);
    EXPECT_EQ(kept(b), (QStringList{u"proposed:2:a.mp3:kept"_s, u"picked:2:b.mp3:kept"_s}));
    EXPECT_TRUE(QCoro::waitFor(cache->cachedEntry(u"C00003"_s)).value().libraryChanged);
    EXPECT_TRUE(QCoro::waitFor(cache->cachedEntry(u"D00004"_s)).value().libraryChanged);
    EXPECT_EQ(QDir(folder).entryList({u"*.json"_s}, QDir::Files),
              (QStringList{u"B00002.json"_s, u"D00004.json"_s}));
    EXPECT_EQ(kept(fileEntry(u"B00002"_s)), QStringList{u"picked:2:b.mp3:kept"_s});
    EXPECT_TRUE(fileEntry(u"B00002"_s).value().libraryChanged);
    EXPECT_TRUE(fileEntry(u"D00004"_s).value().libraryChanged);
    EXPECT_EQ(sorted(hold.begun()), (QStringList{u"A00001"_s, u"B00002"_s, u"C00003"_s, u"D00004"_s}));

    // The next start finds only the decisions, of an older library.
    auto next = actor();
    EXPECT_FALSE(QCoro::waitFor(next->cachedEntry(u"C00003"_s)));
    EXPECT_TRUE(QCoro::waitFor(next->cachedEntry(u"B00002"_s)).value().libraryChanged);
}

// Quitting does not wait for the DJ's history: the store's end lets the files being read end
// and begins no other, so the closing line never comes.
TEST_F(MatchCacheFixture, QuittingDuringTheReadingBeginsNoOtherFile) {
    const int files = QThread::idealThreadCount() + 3;
    QStringList others;
    for (int i = 0; i < files; ++i) {
        const QString event = u"E"_s + QString::number(i).rightJustified(5, u'0');
        writeFile(event + u".json"_s, eventFile(event, 0));
        if (i > 0)
            others.append(event);
    }
    // Each of the others' readings held half a second.
    ReadingHold hold(QSet<QString>(others.begin(), others.end()), std::chrono::milliseconds(500));
    testing::internal::CaptureStdout();
    auto cache = lookedUpWhileHeld(*this, hold, u"E00000"_s);
    cache.reset();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_LT(hold.begun().size(), files);
    EXPECT_EQ(log.find("cached match sets from disk"), std::string::npos);
}

// A file read a piece at a time reads as its whole text in memory does, wherever the pieces
// end: in a key, between a key and its value, in a cover's text or its padding, in one that
// turns out not to be Base64 or not as an encoder writes it, in one the file ends in. The
// covers that read whole as Base64 stay where they lie in the file.
TEST_F(MatchCacheFixture, AFileReadInPiecesReadsAsItsWholeText) {
    const auto withCover = [](const QString& name, qsizetype size) {
        MusicLibraryFile file = libraryFile(name);
        QByteArray cover(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            cover[i] = static_cast<char>(i * 31 % 256 ^ size);
        file.artworkData = cover;
        return file;
    };
    // Padded with two "=", with one, and not at all; too short to lift; and three that the
    // damaged text spoils.
    const QList<MusicLibraryFile> candidates{withCover(u"two.mp3"_s, 3001),  withCover(u"one.mp3"_s, 3002),
                                             withCover(u"none.mp3"_s, 3003), withCover(u"short.mp3"_s, 30),
                                             withCover(u"star.mp3"_s, 2000), withCover(u"loose.mp3"_s, 1000),
                                             withCover(u"slash.mp3"_s, 2001)};
    MatchCacheActor::Entry entry;
    for (const MusicLibraryFile& file : candidates) {
        const QString id = file.fileName;
        entry.requestIds.insert(id);
        entry.matches.append(SongMatch(request(id), {file}));
    }
    const QByteArray sound =
        MatchCacheActor::encodeCacheFile(u"PIECES"_s, entry, QDateTime::currentDateTimeUtc());
    const auto base64 = [&](qsizetype index) { return candidates[index].artworkData->toBase64().value(); };
    QByteArray damaged = sound;
    damaged.replace(base64(4), QByteArray(base64(4)).replace(1500, 1, "*"));
    // Bits beyond the data that are not zero: Base64 no encoder writes.
    QByteArray loose = base64(5);
    loose[loose.size() - 3] = loose.at(loose.size() - 3) == 'B' ? 'C' : 'B';
    damaged.replace(base64(5), loose);
    damaged.replace(base64(6), QByteArray(base64(6)).replace("/", "\\/"));
    damaged.replace(QByteArray("\"" + base64(3) + "\""), "5");
    const struct {
        const char* name;
        QByteArray text;
        QStringList lifted; // the files whose covers stay in the file
    } cases[] = {
        {"sound",
         sound,
         {u"two.mp3"_s, u"one.mp3"_s, u"none.mp3"_s, u"star.mp3"_s, u"loose.mp3"_s, u"slash.mp3"_s}},
        {"damaged", damaged, {u"two.mp3"_s, u"one.mp3"_s, u"none.mp3"_s}},
        {"cut off in a cover", sound.left(sound.indexOf(base64(2)) + 2000), {u"two.mp3"_s, u"one.mp3"_s}},
    };
    // Where the parser stopped is told in the text it read, whose marks differ from one
    // reading to the next.
    const auto faultsRead = [](const QStringList& faults) {
        return faults.join(u"; "_s).replace(QRegularExpression(u" at \\d+\\)"_s), u")"_s).toStdString();
    };
    const QString path = folder + u"/PIECES.json"_s;
    for (const auto& c : cases) {
        writeFile(u"PIECES.json"_s, c.text);
        QStringList wholeFaults;
        const auto whole = MatchCacheActor::decodeCacheFile(c.text, &wholeFaults);
        ASSERT_TRUE(whole) << c.name;
        for (const qint64 pieceSize : {qint64(1), qint64(2), qint64(3), qint64(5), qint64(64), qint64(1000),
                                       LiftedArtwork::defaultPieceSize}) {
            const std::optional<LiftedArtwork> file = LiftedArtwork::read(path, pieceSize);
            ASSERT_TRUE(file) << c.name << " in pieces of " << pieceSize;
            QStringList faults;
            const auto read = MatchCacheActor::decodeCacheFile(*file, &faults);
            ASSERT_TRUE(read) << c.name << " in pieces of " << pieceSize;
            EXPECT_EQ(faultsRead(faults), faultsRead(wholeFaults)) << c.name << " in pieces of " << pieceSize;
            EXPECT_EQ(read->requestIds, whole->requestIds) << c.name << " in pieces of " << pieceSize;
            EXPECT_EQ(read->matches, whole->matches) << c.name << " in pieces of " << pieceSize;
            QStringList lifted;
            for (const SongMatch& match : read->matches) {
                for (const MusicLibraryFile& candidate : match.potentialMatches) {
                    if (candidate.artworkData && candidate.artworkData->cacheText())
                        lifted.append(candidate.fileName);
                }
            }
            EXPECT_EQ(lifted, c.lifted) << c.name << " in pieces of " << pieceSize;
        }
    }
}

// A file as this program writes it reads back every value as stored, without a fault; so do
// the same values in another writer's form.
TEST_F(MatchCacheFixture, WrittenFilesReadBackEveryValueWithoutAFault) {
    MusicLibraryFile covered = libraryFile(u"👩🏽‍💻 \"Live\" \\ take.mp3"_s);
    covered.title = u"Tab\there, line\nbreak, \u0001, \u2028, \u05E9\u05DC\u05D5\u05DD, é"_s;
    covered.album = u"Ünïcode Sessions"_s;
    covered.bpm = 124;
    covered.duration = 0;
    covered.artworkData = QByteArray(3000, 'j');      // lifted out of the text
    MusicLibraryFile plain = libraryFile(u"b.mp3"_s); // a cover too short to lift
    plain.duration = 1e300;
    RequestItem noted = request(u"r1"_s);
    noted.score = -3;
    noted.artworkURL = u"https://artwork.example/1.jpg"_s;
    RequestItem bare = request(u"r2"_s);
    bare.notes.reset();
    MatchCacheActor::Entry entry;
    entry.requestIds = {u"r1"_s, u"r2"_s, u"r3"_s};
    entry.matches = {
        SongMatch(u"r1"_s, noted, {covered, plain}, plain, false),
        SongMatch(u"r2"_s, bare, {}, std::nullopt, true),
        SongMatch(u"r3"_s, request(u"r3"_s), {libraryFile(u"c.mp3"_s, false)}, std::nullopt, false)};
    entry.cleanOnly = true;
    entry.libraryChanged = true;
    entry.skippedByDJ = {u"r2"_s};
    for (SongMatch& match : entry.matches) { // as the file keeps them
        match.request.createdAt = wholeSeconds(match.request.createdAt);
        for (MusicLibraryFile& file : match.potentialMatches)
            file.lastModified = wholeSeconds(file.lastModified);
        if (match.selectedFile)
            match.selectedFile->lastModified = wholeSeconds(match.selectedFile->lastModified);
    }
    const QByteArray written =
        MatchCacheActor::encodeCacheFile(u"ABC123"_s, entry, QDateTime::currentDateTimeUtc());
    const QByteArray document = bytes(entryObject());
    const auto changed = [&](const char* from, const char* to) {
        EXPECT_TRUE(written.contains(from)) << from;
        return QByteArray(written).replace(from, to);
    };
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"as written", written},
        {"as a document writer writes it", document},
        {"compact, in another order", QJsonDocument(entryObject()).toJson(QJsonDocument::Compact)},
        {"escapes", changed("\"Mira Vale\"", "\"Mira \\u00e9\\ud83c\\udf89\\/V\\\"ale\"")},
        {"a null optional", changed("\"for the bride / groom\"", "null")},
    };
    for (const auto& c : cases) {
        QStringList faults;
        const auto read = MatchCacheActor::decodeCacheFile(LiftedArtwork::of(c.text), &faults);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(faults, QStringList()) << c.name;
    }
    // Every value written, as stored.
    QStringList faults;
    const auto read = MatchCacheActor::decodeCacheFile(LiftedArtwork::of(written), &faults);
    ASSERT_TRUE(read);
    EXPECT_EQ(faults, QStringList());
    EXPECT_EQ(read->requestIds, entry.requestIds);
    EXPECT_EQ(read->matches, entry.matches);
    EXPECT_EQ(read->cleanOnly, entry.cleanOnly);
    EXPECT_TRUE(read->libraryChanged);
    EXPECT_EQ(read->skippedByDJ, entry.skippedByDJ);
}

// The Base64 check goes a block of characters at a time: whatever character stands at any
// place of a block, wherever an artwork text ends and wherever a piece of the file ends, a
// text is lifted exactly when it is Base64 as an encoder writes it, at least 256 characters
// long; read from memory and from a file.
TEST_F(MatchCacheFixture, ArtworkIsLiftedExactlyWhenItIsBase64WhereverABlockOrPieceEnds) {
    const auto image = [](qsizetype size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 37 % 251);
        return bytes;
    };
    // The artwork texts of a JSON array as the reading left them: each lifted one as its
    // image (in Base64, to read), each other one as its text.
    const auto read = [](const LiftedArtwork& file) {
        std::vector<std::string> values;
        for (const QJsonValue& item : QJsonDocument::fromJson(file.text()).array()) {
            const QString value = item.toObject().value(u"artworkData"_s).toString();
            const std::optional<ArtworkData> artwork = file.artworkOf(value);
            values.push_back(artwork ? "image " + artwork->bytes().value_or("?").toBase64().toStdString()
                                     : "text " + value.toStdString());
        }
        return values;
    };
    const auto arrayOf = [](const QByteArrayList& values) -> QByteArray {
        QByteArray text = "[";
        for (const QByteArray& value : values)
            text += QByteArray(text.size() > 1 ? ",\n" : "") + "{\"artworkData\": \"" + value + "\"}";
        return text + "]";
    };

    // Every byte at every place of the first and the last blocks of a text of 384 characters:
    // it stays Base64 only when it is of the alphabet ('=' inside a text is not).
    const QByteArray cover = image(288).toBase64();
    for (int place = 0; place < cover.size(); place = place == 63 ? int(cover.size()) - 64 : place + 1) {
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            if (c == '"')
                continue; // it ends the text: the lengths below
            QByteArray value = cover;
            value[place] = c;
            const QByteArray text = "{\"artworkData\": \"" + value + "\"}";
            const LiftedArtwork lifted = LiftedArtwork::of(text);
            const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                  (c >= '0' && c <= '9') || c == '+' || c == '/';
            const std::optional<ArtworkData> artwork = lifted.artworkOf(
                QJsonDocument::fromJson(lifted.text()).object().value(u"artworkData"_s).toString());
            ASSERT_EQ(artwork.has_value(), alphabet) << "byte " << byte << " at " << place;
            if (alphabet)
                ASSERT_EQ(artwork->bytes(), QByteArray::fromBase64(value))
                    << "byte " << byte << " at " << place;
            else
                ASSERT_EQ(lifted.text(), text) << "byte " << byte << " at " << place;
        }
    }

    // Texts ending at every place of a block, padded or not, too short by one group, and one
    // whose bits beyond the data are not zero.
    QByteArrayList values;
    std::vector<std::string> expected;
    for (qsizetype size = 187; size <= 240; ++size) {
        values.append(image(size).toBase64());
        expected.push_back((values.last().size() >= 256 ? "image " : "text ") + values.last().toStdString());
    }
    QByteArray loose = image(200).toBase64();
    loose[loose.size() - 2] = 'B'; // 200 bytes end in one "=", after a character of 2 unused bits
    values.append(loose);
    expected.push_back("text " + loose.toStdString());
    const QByteArray text = arrayOf(values);
    EXPECT_EQ(read(LiftedArtwork::of(text)), expected) << "in memory";
    writeFile(u"BLOCKS.json"_s, text);
    const QString path = folder + u"/BLOCKS.json"_s;
    for (const qint64 pieceSize : {qint64(1), qint64(7), qint64(15), qint64(16), qint64(17), qint64(63),
                                   qint64(64), qint64(65), qint64(1000), LiftedArtwork::defaultPieceSize}) {
        const std::optional<LiftedArtwork> file = LiftedArtwork::read(path, pieceSize);
        ASSERT_TRUE(file) << "in pieces of " << pieceSize;
        EXPECT_EQ(read(*file), expected) << "in pieces of " << pieceSize;
    }
}

// What a sound file may hold that is not damage: duplicates collapse, ids are rebuilt from the
// path, the file name names the event; other extensions are neither loaded nor deleted.
TEST_F(MatchCacheFixture, SoundFileVariants) {
    QJsonObject duplicates = entryObject();
    duplicates.insert(u"requestIds"_s, QJsonArray{u"r1"_s, u"r1"_s, u"r2"_s});
    writeFile(u"DUP001.json"_s, bytes(duplicates));
    writeFile(u"IDS001.json"_s, bytesOf(withFirstMatch([](QJsonObject& m) {
                  withFirstCandidate(m, [](QJsonObject& c) { c.insert(u"id"_s, u"wrong"_s); });
              })));
    QJsonObject other = entryObject();
    other.insert(u"eventId"_s, u"XYZ789"_s);
    writeFile(u"ABC123.json"_s, bytes(other));
    writeFile(u"UPPER1.JSON"_s, bytes(entryObject()));
    writeFile(u"BACKUP.json.bak"_s, bytes(entryObject()));

    auto cache = actor();
    auto entry = [&](const QString& id) { return QCoro::waitFor(cache->cachedEntry(id)); };
    testing::internal::CaptureStdout();
    EXPECT_EQ(entry(u"DUP001"_s)->requestIds.size(), 2);
    QCoro::waitFor(cache->waitForLoading());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("📂 Loaded 3 cached match sets from disk"), std::string::npos);
    EXPECT_EQ(log.find("Moved aside"), std::string::npos);
    const MusicLibraryFile rebuilt = entry(u"IDS001"_s)->matches[0].potentialMatches[0];
    EXPECT_EQ(rebuilt.id, MusicLibraryFile::makeId(rebuilt.filePath));
    EXPECT_TRUE(rebuilt.artworkData);
    EXPECT_TRUE(entry(u"ABC123"_s));
    EXPECT_FALSE(entry(u"XYZ789"_s));
    EXPECT_FALSE(entry(u"UPPER1"_s));

    testing::internal::CaptureStdout();
    QCoro::waitFor(cache->clearAll());
    const std::string cleared = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cleared.ends_with("🧹 Cleared all match caches\n")) << cleared;
    // The events' files now hold what the DJ decided ("r2" included with no candidate).
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{u"ABC123.json"_s, u"BACKUP.json.bak"_s, u"DUP001.json"_s, u"IDS001.json"_s,
                           u"UPPER1.JSON"_s}));
    EXPECT_EQ(files::readWholeFile(folder + u"/UPPER1.JSON"_s), bytes(entryObject()));
    EXPECT_EQ(files::readWholeFile(folder + u"/BACKUP.json.bak"_s), bytes(entryObject()));
}

// An empty folder loads nothing; a missing one says so once and is not listed again.
TEST_F(MatchCacheFixture, EmptyAndMissingFolder) {
    QDir().mkpath(folder);
    {
        auto cache = actor();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(QCoro::waitFor(cache->cachedEntry(u"E1"_s)));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "📂 Loaded 0 cached match sets from disk\n");
    }
    // A path whose parent is a file cannot become a folder.
    ASSERT_TRUE(files::writeFileAtomically(home.filePath(u"plainfile"_s), QByteArray("x")));
    MatchCacheActor cache(home.filePath(u"plainfile/MatchCache"_s));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QCoro::waitFor(cache.cachedEntry(u"E1"_s)));
    EXPECT_FALSE(QCoro::waitFor(cache.cachedEntry(u"E2"_s)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "📂 No match cache directory found\n");
    EXPECT_TRUE(QCoro::waitFor(cache.isLoaded()));
    testing::internal::CaptureStdout();
    QCoro::waitFor(cache.storeMatches(u"E1"_s, {}, {}));
    QCoro::waitFor(cache.waitForPendingWrites());
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("❌ Failed to save match cache: ", 0), 0u);
    EXPECT_TRUE(QCoro::waitFor(cache.cachedEntry(u"E1"_s)));
}

// A completed scan's clearing marks every event's entry as made against an older library: whole
// in memory, so that a choice made before the next matching finds its match; in its file only
// the matches the DJ decided (also of an event not read before the clearing), or no file when
// there are none. No file is read again; an entry stored afterwards is current again.
TEST_F(MatchCacheFixture, ClearingKeepsTheDJsDecisionsMarkedAsOfAnOlderLibrary) {
    const QList<MusicLibraryFile> two{libraryFile(u"a.mp3"_s), libraryFile(u"b.mp3"_s)};
    const QList<SongMatch> decided{
        SongMatch(request(u"proposed"_s), two),
        SongMatch(u"picked"_s, request(u"picked"_s), two, libraryFile(u"b.mp3"_s), false),
        SongMatch(u"skipped"_s, request(u"skipped"_s), two, std::nullopt, true),
        SongMatch(request(u"none"_s), {}),
        SongMatch(u"included"_s, request(u"included"_s), {}, std::nullopt, false)};
    const QStringList decisions{u"picked:2:b.mp3:kept"_s, u"skipped:2:-:skipped"_s, u"included:0:-:kept"_s};
    const auto ids = [](const QList<SongMatch>& matches) {
        QSet<QString> set;
        for (const SongMatch& match : matches)
            set.insert(match.id);
        return set;
    };
    {
        auto cache = actor();
        QCoro::waitFor(cache->storeMatches(u"E1"_s, ids(decided), decided, true));
        QCoro::waitFor(cache->storeMatches(u"E2"_s, {u"proposed"_s}, {decided[0]}));
        QCoro::waitFor(cache->waitForPendingWrites());
    }
    auto cache = actor();
    QCoro::waitFor(cache->clearAll());
    const auto e1 = QCoro::waitFor(cache->cachedEntry(u"E1"_s));
    ASSERT_TRUE(e1);
    EXPECT_TRUE(e1->libraryChanged);
    EXPECT_EQ(kept(e1), (QStringList{u"proposed:2:a.mp3:kept"_s, decisions[0], decisions[1],
                                     u"none:0:-:skipped"_s, decisions[2]}));
    EXPECT_TRUE(QCoro::waitFor(cache->cachedEntry(u"E2"_s)).value().libraryChanged);
    EXPECT_FALSE(QFile::exists(folder + u"/E2.json"_s));
    const auto file = fileEntry(u"E1"_s);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->libraryChanged);
    EXPECT_EQ(file->cleanOnly, true);
    EXPECT_EQ(kept(file), decisions);
    EXPECT_EQ(sortedIds(file), (QStringList{u"included"_s, u"picked"_s, u"skipped"_s}));

    // The next run finds only the decisions, still of an older library.
    auto next = actor();
    const auto reread = QCoro::waitFor(next->cachedEntry(u"E1"_s));
    ASSERT_TRUE(reread);
    EXPECT_TRUE(reread->libraryChanged);
    EXPECT_EQ(kept(reread), decisions);
    EXPECT_FALSE(QCoro::waitFor(next->cachedEntry(u"E2"_s)));
    QCoro::waitFor(next->storeMatches(u"E1"_s, {u"proposed"_s}, {decided[0]}));
    EXPECT_FALSE(QCoro::waitFor(next->cachedEntry(u"E1"_s)).value().libraryChanged);
    QCoro::waitFor(next->waitForPendingWrites());
    EXPECT_FALSE(files::readWholeFile(folder + u"/E1.json"_s).value().contains("libraryChanged"));
    EXPECT_FALSE(fileEntry(u"E1"_s).value().libraryChanged);
}

// A clearing whose rewrite of a decided event's file is refused (the folder unreachable, or a
// full disk) writes the marked file once the disk accepts again, at the latest when the store
// goes; until then the old file, whose matches are of the older library, never passes for
// current at the next start, not even when the disk is still full at the end.
TEST_F(MatchCacheFixture, ClearingRefusedByTheDiskNeverLeavesTheOldMatchesAsCurrent) {
    enum class Refusal { folderUnreachable, diskFull };
    struct Case {
        const char* name;
        Refusal refusal;
        bool acceptsBeforeQuit;
        QStringList nextRun; // the event's entry in the next run, "<none>" for none
    };
    const QList<MusicLibraryFile> two{libraryFile(u"a.mp3"_s), libraryFile(u"b.mp3"_s)};
    const QList<SongMatch> matches{
        SongMatch(request(u"proposed"_s), two),
        SongMatch(u"picked"_s, request(u"picked"_s), two, libraryFile(u"b.mp3"_s), false),
        SongMatch(u"skipped"_s, request(u"skipped"_s), two, std::nullopt, true)};
    const QStringList decisions{u"picked:2:b.mp3:kept"_s, u"skipped:2:-:skipped"_s};
    const Case cases[] = {
        {"folder unreachable at the scan, back before quit", Refusal::folderUnreachable, true, decisions},
        {"disk full at the scan, space freed before quit", Refusal::diskFull, true, decisions},
        {"disk full at the scan and at quit", Refusal::diskFull, false, {u"<none>"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        {
            auto cache = actor();
            QCoro::waitFor(cache->storeMatches(u"E1"_s, {u"proposed"_s, u"picked"_s, u"skipped"_s}, matches));
            QCoro::waitFor(cache->waitForPendingWrites());
        }
        {
            test::RefusingFolder unreachable(folder);
            test::FullDisk full;
            // The event was opened in this run before the scan completes.
            auto cache = actor();
            ASSERT_TRUE(QCoro::waitFor(cache->cachedEntry(u"E1"_s)));
            ASSERT_TRUE(c.refusal == Refusal::diskFull ? full.refuse() : unreachable.refuse());
            QCoro::waitFor(cache->clearAll());
            if (c.acceptsBeforeQuit) {
                ASSERT_TRUE(full.accept() && unreachable.accept());
            }
            cache.reset();
        }
        auto next = actor();
        const auto entry = QCoro::waitFor(next->cachedEntry(u"E1"_s));
        EXPECT_EQ(kept(entry).join(u", "_s).toStdString(), c.nextRun.join(u", "_s).toStdString());
        EXPECT_TRUE(!entry || entry->libraryChanged);
    }
}

// A burst of 30 stores of one event costs one or two writes, and the file holds the last.
TEST_F(MatchCacheFixture, BurstOfStoresIsOneOrTwoWritesOfTheLast) {
    auto cache = actor();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 30; ++i) {
        QList<SongMatch> matches;
        for (int j = 0; j <= i; ++j)
            matches.append(SongMatch(request(QString::number(j)), {libraryFile(u"a.mp3"_s)}));
        cache->storeMatches(u"E1"_s, {}, matches);
    }
    QCoro::waitFor(cache->waitForPendingWrites());
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    const qsizetype writes = out.count(u"💾 Saved match cache for event E1"_s);
    EXPECT_GE(writes, 1);
    EXPECT_LE(writes, 2);
    auto next = actor();
    EXPECT_EQ(QCoro::waitFor(next->cachedEntry(u"E1"_s))->matches.size(), 30);
}

// With the writes of a busy event spaced out, the entry that waits is written at once when its
// workspace closes, when the DJ makes a choice, with the store's destruction, and never once a
// clearing dropped it.
TEST_F(MatchCacheFixture, WaitingWriteGoesWithTheWorkspaceOrTheStoreButNotAfterAClearing) {
    const auto storedIds = [&](const QString& eventId) {
        const auto entry = fileEntry(eventId);
        return entry ? std::optional<QSet<QString>>(entry->requestIds) : std::nullopt;
    };
    auto cache = std::make_unique<MatchCacheActor>(folder, std::chrono::minutes(10));
    QCoro::waitFor(cache->storeMatches(u"E1"_s, {u"a"_s}, {}));
    ASSERT_TRUE(test::waitUntil([&] { return storedIds(u"E1"_s) == QSet<QString>{u"a"_s}; }));
    QCoro::waitFor(cache->storeMatches(u"E1"_s, {u"a"_s, u"b"_s}, {}));
    QCoro::waitFor(cache->writeSoon(u"E1"_s));
    EXPECT_TRUE(test::waitUntil([&] { return storedIds(u"E1"_s) == QSet<QString>{u"a"_s, u"b"_s}; }));

    // A choice of the DJ's goes without waiting, with the entry it changes.
    QCoro::waitFor(
        cache->storeMatches(u"E1"_s, {u"c"_s}, {SongMatch(request(u"c"_s), {libraryFile(u"c.mp3"_s)})}));
    QCoro::waitFor(cache->updateMatchChoice(u"E1"_s, u"c"_s, std::nullopt, true));
    EXPECT_TRUE(test::waitUntil([&] { return storedIds(u"E1"_s) == QSet<QString>{u"c"_s}; }));

    QCoro::waitFor(cache->storeMatches(u"E1"_s, {u"d"_s}, {}));
    cache.reset();
    EXPECT_EQ(storedIds(u"E1"_s), QSet<QString>{u"d"_s});

    cache = std::make_unique<MatchCacheActor>(folder, std::chrono::minutes(10));
    QCoro::waitFor(cache->storeMatches(u"E2"_s, {u"d"_s}, {}));
    QCoro::waitFor(cache->storeMatches(u"E2"_s, {u"e"_s}, {}));
    QCoro::waitFor(cache->clearAll());
    QCoro::waitFor(cache->waitForPendingWrites());
    cache.reset();
    EXPECT_FALSE(QFile::exists(folder + u"/E1.json"_s));
    EXPECT_FALSE(QFile::exists(folder + u"/E2.json"_s));
}

// A DJ's choice written into the entry survives a reload.
TEST_F(MatchCacheFixture, UpdateMatchChoice) {
    auto cache = actor();
    QCoro::waitFor(cache->storeMatches(
        u"E1"_s, {u"r1"_s},
        {SongMatch(request(u"r1"_s), {libraryFile(u"a.mp3"_s), libraryFile(u"b.mp3"_s)})}));
    QCoro::waitFor(cache->updateMatchChoice(u"E1"_s, u"r1"_s, libraryFile(u"b.mp3"_s), true));
    QCoro::waitFor(cache->waitForPendingWrites());
    auto next = actor();
    const auto entry = QCoro::waitFor(next->cachedEntry(u"E1"_s));
    EXPECT_EQ(entry->matches[0].selectedFile->fileName, u"b.mp3"_s);
    EXPECT_TRUE(entry->matches[0].isSkipped);
}

namespace {

// How the store's file writes were made, in order, as the writer's thread tells them. Made
// before the store, so that it also hears the writes of the store's destruction.
class WriteModes {
public:
    MatchCacheActor::WrittenHandler handler() {
        return [this](const QString&, files::AtomicFileWriter::Durability durability) {
            std::lock_guard lock(mutex_);
            modes_.append(durability == files::AtomicFileWriter::Durability::onDisk ? u"flushed"_s
                                                                                    : u"handed over"_s);
        };
    }
    std::string modes() {
        std::lock_guard lock(mutex_);
        return modes_.join(u", "_s).toStdString();
    }

private:
    std::mutex mutex_;
    QStringList modes_;
};

} // namespace

// Every write goes to the disk flushed, a guest's change as much as the DJ's pick or skip, so a
// version that a crash could lose never replaces one with the DJ's skips; a close or quit
// writes only what waits. Each case starts from a first store, written at once, and ends with
// the store's destruction, after which the file holds what memory held. A `written` step
// stands for the spacing passing: the waiting write goes.
TEST_F(MatchCacheFixture, EveryWriteIsFlushedAndACloseOrQuitWritesWhatWaits) {
    using Step = std::function<void(std::unique_ptr<MatchCacheActor>&)>;
    const SongMatch match(request(u"r1"_s), {libraryFile(u"a.mp3"_s), libraryFile(u"b.mp3"_s)});
    const Step vote = [&](auto& cache) {
        SongMatch voted = match;
        voted.request.score += 1;
        QCoro::waitFor(cache->storeMatches(u"E1"_s, {u"r1"_s}, {voted}));
    };
    const Step pick = [](auto& cache) {
        QCoro::waitFor(cache->updateMatchChoice(u"E1"_s, u"r1"_s, libraryFile(u"b.mp3"_s), false));
    };
    const Step skip = [](auto& cache) {
        QCoro::waitFor(cache->updateMatchChoice(u"E1"_s, u"r1"_s, std::nullopt, true));
    };
    const Step close = [](auto& cache) { QCoro::waitFor(cache->writeSoon(u"E1"_s)); };
    const Step written = [](auto& cache) { QCoro::waitFor(cache->waitForPendingWrites()); };
    const struct Case {
        const char* name;
        QList<Step> steps;
        std::string modes; // of every write, the first store's included
    } cases[] = {
        {"a guest's vote, then quit", {vote, written}, "flushed, flushed"},
        {"a guest's vote waiting at quit", {vote}, "flushed, flushed"},
        {"a pick", {pick, written}, "flushed, flushed"},
        {"a skip", {skip, written}, "flushed, flushed"},
        {"a pick, then a guest's vote", {pick, written, vote, written}, "flushed, flushed, flushed"},
        {"a skip, then a burst of guests' votes, then a close",
         {skip, written, vote, vote, vote, written, vote, vote, close, written},
         "flushed, flushed, flushed, flushed"},
        {"a guest's vote waiting at a close", {vote, close, written}, "flushed, flushed"},
        {"a close with nothing waiting", {close, written}, "flushed"},
        {"a close after a flushed skip", {skip, written, close, written}, "flushed, flushed"},
    };
    for (const Case& c : cases) {
        QDir(folder).removeRecursively();
        WriteModes writes;
        auto cache = std::make_unique<MatchCacheActor>(folder);
        cache->setWrittenHandler(writes.handler());
        QCoro::waitFor(cache->storeMatches(u"E1"_s, {u"r1"_s}, {match}));
        written(cache);
        for (const Step& step : c.steps)
            step(cache);
        const std::optional<MatchCacheActor::Entry> inMemory = QCoro::waitFor(cache->cachedEntry(u"E1"_s));
        cache.reset();
        EXPECT_EQ(writes.modes(), c.modes) << c.name;

        const auto inFile = fileEntry(u"E1"_s);
        ASSERT_TRUE(inMemory && inFile) << c.name;
        ASSERT_EQ(inFile->matches.size(), 1) << c.name;
        const SongMatch& kept = inFile->matches[0];
        EXPECT_EQ(kept.request.score, inMemory->matches[0].request.score) << c.name;
        EXPECT_EQ(kept.isSkipped, inMemory->matches[0].isSkipped) << c.name;
        EXPECT_EQ(kept.selectedFile.has_value(), inMemory->matches[0].selectedFile.has_value()) << c.name;
    }
}

// A busy event's guests' changes are written at most once per half minute: after a write, a
// burst of them is one write, which goes when the workspace closes.
TEST_F(MatchCacheFixture, ABurstOfGuestsChangesIsOneWriteUntilTheWorkspaceCloses) {
    WriteModes writes;
    auto cache = actor();
    EXPECT_EQ(cache->writeSpacing(), std::chrono::seconds(30));
    cache->setWrittenHandler(writes.handler());
    QCoro::waitFor(cache->storeMatches(u"E1"_s, {u"r0"_s}, {SongMatch(request(u"r0"_s), {})}));
    ASSERT_TRUE(test::waitUntil([&] { return writes.modes() == "flushed"; }));
    QSet<QString> ids{u"r0"_s};
    QList<SongMatch> matches{SongMatch(request(u"r0"_s), {})};
    for (int i = 1; i <= 30; ++i) {
        ids.insert(QString::number(i));
        matches.append(SongMatch(request(QString::number(i)), {libraryFile(u"a.mp3"_s)}));
        cache->storeMatches(u"E1"_s, ids, matches);
    }
    QCoro::waitFor(cache->writeSoon(u"E1"_s));
    ASSERT_TRUE(test::waitUntil([&] { return writes.modes() != "flushed"; }));
    QCoro::waitFor(cache->waitForPendingWrites());
    EXPECT_EQ(writes.modes(), "flushed, flushed");
    const auto inFile = fileEntry(u"E1"_s);
    ASSERT_TRUE(inFile);
    EXPECT_EQ(inFile->requestIds, ids);
}

// What is kept of a damaged file takes its place flushed: the DJ's skips in it are on the disk
// when the workspace closes, as they were before the damage.
TEST_F(MatchCacheFixture, ASalvagedFileIsFlushedByTheClose) {
    QJsonObject damaged = withFirstMatch([](QJsonObject& m) {
        withMember(m, u"request"_s,
                   [](QJsonObject& r) { r.insert(u"createdAt"_s, u"2025-06-14T21:05:09.250Z"_s); });
    });
    QJsonArray matches = damaged.value(u"matches"_s).toArray();
    QJsonObject skipped = matches.at(1).toObject();
    skipped.insert(u"isSkipped"_s, true);
    matches[1] = skipped;
    damaged.insert(u"matches"_s, matches);
    writeFile(u"DMG001.json"_s, bytesOf(damaged));

    WriteModes writes;
    auto cache = actor();
    cache->setWrittenHandler(writes.handler());
    QCoro::waitFor(cache->cachedEntry(u"DMG001"_s));
    QCoro::waitFor(cache->writeSoon(u"DMG001"_s));
    cache.reset();
    EXPECT_EQ(writes.modes(), "flushed");
    EXPECT_EQ(kept(fileEntry(u"DMG001"_s)), QStringList{u"r2:0:-:skipped"_s});
}

namespace {

// The application's wiring: a completed scan empties the match caches; a failed one leaves them.
struct ScanWiringFixture : MatchCacheFixture {
    std::unique_ptr<settings::UserDefaults> defaults =
        std::make_unique<settings::UserDefaults>(home.filePath(u"defaults.json"_s));
    std::unique_ptr<UserPreferences> preferences;
    std::unique_ptr<MatchCacheActor> matchCache = actor();
    std::unique_ptr<MusicLibraryScanner> scanner;

    ScanWiringFixture() {
        defaults->setStringArray(u"music_directories"_s, {});
        preferences = std::make_unique<UserPreferences>(*defaults, home.path());
        scanner = std::make_unique<MusicLibraryScanner>(*preferences, *defaults, home.filePath(u"app"_s));
        MatchCacheActor* cache = matchCache.get();
        scanner->setScanCompletedHandler([cache] { return cache->clearAll(); });
    }
    void storeOne() {
        QCoro::waitFor(matchCache->storeMatches(u"E1"_s, {u"r1"_s}, {SongMatch(request(u"r1"_s), {})}));
        QCoro::waitFor(matchCache->waitForPendingWrites());
    }
};

} // namespace

// An empty folder saves a library of 0 files and clears every match cache, logged before completion.
TEST_F(ScanWiringFixture, CompletedScanClearsMatchCaches) {
    storeOne();
    const QString music = home.filePath(u"Empty Music"_s);
    QDir().mkpath(music);
    testing::internal::CaptureStdout();
    QCoro::waitFor(scanner->scanLibrary(music));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_LT(log.find("🧹 Cleared all match caches"), log.find("✅ Scan complete: 0 files cached"));
    EXPECT_EQ(scanner->cache()->totalFiles, 0);
    EXPECT_TRUE(QCoro::waitFor(matchCache->cachedEntry(u"E1"_s)).value().libraryChanged);
    EXPECT_FALSE(QFile::exists(folder + u"/E1.json"_s)) << "it holds no decision of the DJ's";
    EXPECT_TRUE(QFile::exists(home.filePath(u"app/MusicLibraryCache.json"_s)));
}

// A missing folder leaves the library, its file and the match caches as they were.
TEST_F(ScanWiringFixture, MissingFolderKeepsMatchCaches) {
    const QString music = home.filePath(u"Music"_s);
    QDir().mkpath(music);
    ASSERT_TRUE(fixtures::writeTaggedAudio(QFile::encodeName(music + u"/a.mp3"_s), fixtures::AudioKind::mp3,
                                           {u"A"_s, u"B"_s, {}, {}}));
    QCoro::waitFor(scanner->scanLibrary(music));
    storeOne();
    QCoro::waitFor(scanner->scanLibrary(home.filePath(u"Unplugged Drive"_s)));
    EXPECT_EQ(scanner->cache()->files.size(), 1);
    const auto entry = QCoro::waitFor(matchCache->cachedEntry(u"E1"_s));
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->libraryChanged);
    EXPECT_TRUE(QFile::exists(folder + u"/E1.json"_s));
}
