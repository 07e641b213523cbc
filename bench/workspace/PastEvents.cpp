/*
 * Makes a synthetic history of past events on disk once, then finds it again on later calls, and
 * moves those files into or out of the page cache. Each folder is built behind a ".made" mark, so
 * an interrupted build is started over. The 40 first events are written by MatchCacheActor. The
 * 200-event folder holds hard links to those 40 plus 160 new events, and any other count gets its
 * own folder of links. Each event's content comes from a generator seeded by its index, with cover
 * sizes chosen so the file comes near targetMBOf.
 */
#include "bench/workspace/PastEvents.h"

#include "bench/support/Phrases.h"
#include "workspace/MatchCacheActor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <fcntl.h>
#include <functional>
#include <qcoro/qcorotask.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace velmor::bench {

namespace {

constexpr int firstEvents = 40; // spread over the sizes; the smaller folders hold some of them
constexpr int allEvents = 200;
constexpr int candidatesPerRequest = 10;
constexpr int coversPerEvent = 8;
// What an event's file holds besides artwork, roughly: the text of its 2 200 files and 200 requests.
constexpr double textMB = 1.8;

QString eventIdOf(int index) {
    // rightJustified pads but does not truncate: 3 gives "PAST03" and 123 gives "PAST123".
    return u"PAST"_s + QString::number(index).rightJustified(2, u'0');
}

// From 40 to 70 MB over each run of 40 events.
double targetMBOf(int event) {
    // Event 0 gives 40 MB, event 39 gives 70 MB, and event 40 starts again at 40 MB.
    return 40.0 + 30.0 * (event % firstEvents) / (firstEvents - 1);
}

bool isCovered(int request, int candidate) {
    // Candidates are numbered across all requests. Request 0 has candidates 0, 3, 6 and 9 covered;
    // request 1 has 2, 5 and 8.
    return (request * candidatesPerRequest + candidate) % 3 == 0;
}

// The event's requests and their matches, its file `targetMB` large.
QList<SongMatch> eventMatches(int event, double targetMB) {
    // Seeding by the event index alone gives an event the same content whichever folder it is made
    // for.
    QRandomGenerator random(4000 + static_cast<quint32>(event));
    // Requests 3, 10, 17, … are skipped.
    const auto isSkipped = [](int request) { return request % 7 == 3; };
    // Every covered candidate and every chosen covered one is written with its cover.
    int covered = 0;
    for (int r = 0; r < pastEventRequests; ++r) {
        for (int c = 0; c < candidatesPerRequest; ++c)
            covered += isCovered(r, c) ? 1 : 0;
        // Counted as candidate 0 for each request that is not skipped. Of the 2 000 candidates,
        // 667 are covered, and 57 requests add one more each, so `covered` is 724.
        covered += !isSkipped(r) && isCovered(r, 0) ? 1 : 0;
    }
    // For event 0: (40 − 1.8) MB = 40 055 603 bytes, divided by 724 gives 55 325, and three
    // quarters of that is about 41 494 bytes per cover on average.
    const double coverBytes = (targetMB - textMB) * 1024 * 1024 / covered * 3 / 4;
    QList<QByteArray> covers;
    for (int i = 0; i < coversPerEvent; ++i) {
        // From 0.6 to 1.4 times the mean, noise as a JPEG's bytes are.
        const auto quads = static_cast<qsizetype>(coverBytes * (0.6 + 0.8 * i / (coversPerEvent - 1)) / 4);
        QByteArray cover(quads * 4, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(cover.data()), quads);
        covers.append(cover);
    }

    const QString eventId = eventIdOf(event);
    // Events are a week apart, and requests within an event are 37 seconds apart.
    const QDateTime night = QDateTime::fromSecsSinceEpoch(1'700'000'000 + event * 604'800, QTimeZone::utc());
    QList<SongMatch> matches;
    for (int r = 0; r < pastEventRequests; ++r) {
        RequestItem request;
        request.id = u"req-"_s + eventId + u'-' + QString::number(r);
        request.eventId = eventId;
        request.title = phrase(random, 3);
        request.artist = phrase(random, 2);
        if (r % 5 == 0)
            request.notes = u"for the first dance"_s;
        request.createdAt = night.addSecs(r * 37);
        request.likeCount = random.bounded(40);
        request.dislikeCount = random.bounded(5);
        request.score = request.likeCount - request.dislikeCount;
        if (r % 2 == 0)
            request.artworkURL = u"https://artwork.example/"_s + QString::number(r) + u".jpg"_s;
        QList<MusicLibraryFile> candidates;
        for (int c = 0; c < candidatesPerRequest; ++c) {
            MusicLibraryFile file;
            // Candidates 0 to 2 share the request's artist, and only candidate 0 also has its
            // title, so each request has exactly one exact match.
            file.artist = c < 3 ? request.artist : phrase(random, 2);
            file.title = c == 0 ? request.title : phrase(random, 3);
            file.album = file.artist + u" Sessions"_s;
            file.fileName = file.artist + u" - "_s + file.title + u".mp3"_s;
            file.filePath = u"/home/dj/Music/"_s + file.artist + u'/' + file.fileName;
            file.id = MusicLibraryFile::makeId(file.filePath);
            file.duration = 150.0 + random.bounded(200) + 0.25;
            if (c % 4 == 0)
                file.bpm = 90 + random.bounded(40);
            file.fileSize = 3'000'000 + random.bounded(9'000'000);
            file.lastModified = night.addDays(-random.bounded(2000));
            if (isCovered(r, c))
                file.artworkData = covers.at(random.bounded(coversPerEvent));
            candidates.append(std::move(file));
        }
        if (isSkipped(r))
            matches.append(SongMatch(request.id, request, candidates, std::nullopt, true));
        else
            matches.append(SongMatch(request, candidates));
    }
    return matches;
}

// Events [from, to) written into the folder, as the program writes them.
bool makeEvents(const QString& folder, int from, int to) {
    MatchCacheActor writer(folder);
    for (int event = from; event < to; ++event) {
        const QList<SongMatch> matches = eventMatches(event, targetMBOf(event));
        QSet<QString> ids;
        for (const SongMatch& match : matches)
            ids.insert(match.id);
        QCoro::waitFor(writer.storeMatches(eventIdOf(event), ids, matches));
        // One at a time, so only one event's covers are held.
        QCoro::waitFor(writer.waitForPendingWrites());
    }
    // The check looks for the event's JSON file in the folder, because storeMatches finishing does
    // not by itself show that a file was written.
    for (int event = from; event < to; ++event) {
        if (!QFileInfo(folder + u'/' + eventIdOf(event) + u".json"_s).isFile())
            return false;
    }
    return true;
}

// Which events a folder holds: of the 40 first, spread over the sizes; or the first of all.
QList<int> eventsOf(int count) {
    QList<int> events;
    for (int i = 0; i < count; ++i)
        events.append(count >= firstEvents ? i : (2 * i + 1) * firstEvents / (2 * count));
    return events;
}

// Hard links in `folder` to the events' files in `from`: the same files, no more room on the disk.
bool linkEvents(const QString& from, const QString& folder, const QList<int>& indexes) {
    QDir().mkpath(folder);
    for (int index : indexes) {
        const QString name = eventIdOf(index) + u".json"_s;
        const QString target = folder + u'/' + name;
        // Links that already exist are kept, so a partly built folder can be finished. `::link`
        // returns 0 on success.
        if (!QFileInfo::exists(target) && ::link(QFile::encodeName(from + u'/' + name).constData(),
                                                 QFile::encodeName(target).constData()) != 0)
            return false;
    }
    return true;
}

// The folder, made by `make` unless its mark says it was made before.
bool madeOnce(const QString& folder, const std::function<bool()>& make) {
    const QString made = folder + u".made"_s;
    if (QFile::exists(made))
        return true;
    // Without a mark, whatever a failed earlier build left behind is removed first.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile mark(made);
    // The mark is created only after `make` succeeds, so a failure leaves no mark and the next
    // call rebuilds the folder.
    return make() && mark.open(QIODevice::WriteOnly);
}

QByteArray pathOf(const PastEvents& events, const QString& eventId) {
    return QFile::encodeName(events.folder + u'/' + eventId + u".json"_s);
}

void readThrough(const QByteArray& path) {
    std::vector<char> buffer(1 << 20);
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return;
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

} // namespace

std::optional<PastEvents> pastEvents(const QString& root, int count) {
    if (count < 1 || count > allEvents)
        return std::nullopt;
    const QString first = root + u"/past-events-40"_s;
    const QString all = root + u"/past-events-200"_s;
    if (!madeOnce(first, [&] { return makeEvents(first, 0, firstEvents); }))
        return std::nullopt;
    if (count > firstEvents && !madeOnce(all, [&] {
            return linkEvents(first, all, eventsOf(firstEvents)) && makeEvents(all, firstEvents, allEvents);
        }))
        return std::nullopt;
    PastEvents events;
    events.folder = root + u"/past-events-"_s + QString::number(count);
    const QList<int> indexes = eventsOf(count);
    // Counts of exactly 40 or 200 use the folders made above. Any other count links from the first
    // folder below 40, or from the full folder above it.
    if (count != firstEvents && count != allEvents &&
        !linkEvents(count < firstEvents ? first : all, events.folder, indexes))
        return std::nullopt;
    for (int index : indexes) {
        const QFileInfo file(events.folder + u'/' + eventIdOf(index) + u".json"_s);
        if (!file.isFile())
            return std::nullopt;
        events.eventIds.append(eventIdOf(index));
        // The last index below 40 wins. Sizes grow with the index, so this is the largest of those
        // present: PAST39 whenever the count is above 40.
        if (index < firstEvents)
            events.opened = eventIdOf(index);
        events.megabytes += static_cast<double>(file.size()) / (1024.0 * 1024.0);
    }
    return events;
}

void cool(const PastEvents& events, const QString& except) {
    for (const QString& id : events.eventIds) {
        if (id == except) {
            readThrough(pathOf(events, id));
            continue;
        }
        const int fd = ::open(pathOf(events, id).constData(), O_RDONLY);
        // A file that cannot be opened is skipped silently, like a failed open in readThrough.
        if (fd < 0)
            continue;
        // Only pages on the disk can be dropped.
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void warm(const PastEvents& events) {
    for (const QString& id : events.eventIds)
        readThrough(pathOf(events, id));
}

} // namespace velmor::bench
