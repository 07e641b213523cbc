/*
 * Plays the guests' side of the bench against the Firestore emulator's REST commit endpoint and
 * records the queue each write should leave. runGuests keeps its own copy of the requests, applies
 * each vote or replacement to it, sends the matching writes through EmulatorDocuments::commit, and
 * after every accepted commit stores queueOf of that copy with the steady-clock time. The plan
 * reaches the writer process as JSON through toJson and writerPlanFromJson, and the states return
 * as text through encodeStates and decodeStates, which must agree on the line format. Each commit
 * blocks on a local event loop.
 */
#include "bench/workspace/GuestWriter.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace velmor::bench {

namespace {

// Nanoseconds of the steady clock; these values become WrittenState::ackNs and the pacing clock of
// runGuests.
qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The REST value encoding carries 64-bit integers as decimal strings, so 37 becomes
// {"integerValue":"37"}.
QJsonObject integer(qint64 value) {
    return QJsonObject{{u"integerValue"_s, QString::number(value)}};
}

QJsonObject text(const QString& value) {
    return QJsonObject{{u"stringValue"_s, value}};
}

// A fixed base so every run writes the same timestamps: seeds take seedTime plus i seconds and new
// guest requests seedTime plus 100 000 + k, so a guest request is younger than every seed as long
// as fewer than 100 000 are seeded.
const QDateTime seedTime = QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC);

} // namespace

// Takes the list by value so sorting leaves the caller's copy alone. Highest score comes first,
// and equal scores go older first; for scores 5 at t=2, 5 at t=1 and 7, the order is 7, then 5 at
// t=1, then 5 at t=2.
QueueState queueOf(QList<GuestRequest> requests) {
    std::stable_sort(requests.begin(), requests.end(), [](const GuestRequest& a, const GuestRequest& b) {
        if (a.score() != b.score())
            return a.score() > b.score();
        return a.createdAt < b.createdAt;
    });
    QueueState queue;
    queue.reserve(requests.size());
    for (const GuestRequest& request : requests)
        queue.append({request.id, request.score()});
    return queue;
}

EmulatorDocuments::EmulatorDocuments(QString host, QString projectId)
    : host_(std::move(host)), projectId_(std::move(projectId)) {}

// The resource name the commit API expects, for example
// projects/p/databases/(default)/documents/events/LIVE01/requests/seed007.
QString EmulatorDocuments::documentName(const QString& path) const {
    return u"projects/"_s + projectId_ + u"/databases/(default)/documents/"_s + path;
}

QJsonObject EmulatorDocuments::requestDocument(const QString& eventId, const GuestRequest& request,
                                               const QList<BenchSong>& songs) const {
    // request.song must be a valid index into songs; at() asserts otherwise.
    const BenchSong& song = songs.at(request.song);
    return QJsonObject{
        {u"name"_s, documentName(u"events/"_s + eventId + u"/requests/"_s + request.id)},
        {u"fields"_s, QJsonObject{{u"eventId"_s, text(eventId)},
                                  {u"title"_s, text(song.title)},
                                  {u"artist"_s, text(song.artist)},
                                  {u"createdAt"_s, QJsonObject{{u"timestampValue"_s,
                                                                request.createdAt.toString(Qt::ISODate)}}},
                                  {u"likeCount"_s, integer(request.likes)},
                                  {u"dislikeCount"_s, integer(request.dislikes)},
                                  {u"score"_s, integer(request.score())}}}};
}

// Posts one commit and runs a nested event loop until the reply finishes, so the caller is blocked
// while other events are still processed.
bool EmulatorDocuments::commit(const QJsonArray& writes) {
    QNetworkRequest request(QUrl(u"http://"_s + host_ + u"/v1/projects/"_s + projectId_ +
                                 u"/databases/(default)/documents:commit"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer owner");
    // A stalled request is aborted after 30 s; the reply then has no HTTP status, the attribute
    // reads as 0 and the commit counts as refused.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_.post(
        request, QJsonDocument(QJsonObject{{u"writes"_s, writes}}).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only 200 is success; anything else logs the emulator's response body.
    if (status != 200)
        qWarning("commit refused (%d): %s", status, reply->readAll().constData());
    // Freed on a later event-loop pass, after the status has been read.
    reply->deleteLater();
    return status == 200;
}

// The keys must match writerPlanFromJson, including "rate" for writesPerSecond. createdAt goes as
// ISO text with whole seconds, which is exact for the seeded times because they are whole seconds
// apart from seedTime.
QJsonObject toJson(const WriterPlan& plan) {
    QJsonArray songs;
    for (const BenchSong& song : plan.songs)
        songs.append(
            QJsonObject{{u"title"_s, song.title}, {u"artist"_s, song.artist}, {u"files"_s, song.files}});
    QJsonArray requests;
    for (const GuestRequest& request : plan.requests)
        requests.append(QJsonObject{{u"id"_s, request.id},
                                    {u"song"_s, request.song},
                                    {u"likes"_s, request.likes},
                                    {u"dislikes"_s, request.dislikes},
                                    {u"createdAt"_s, request.createdAt.toString(Qt::ISODate)}});
    return QJsonObject{
        {u"host"_s, plan.host},       {u"projectId"_s, plan.projectId},  {u"eventId"_s, plan.eventId},
        {u"seconds"_s, plan.seconds}, {u"rate"_s, plan.writesPerSecond}, {u"songs"_s, songs},
        {u"requests"_s, requests}};
}

// Missing keys fall back to QJsonValue defaults: empty strings and zero numbers, and no songs or
// requests.
WriterPlan writerPlanFromJson(const QJsonObject& object) {
    WriterPlan plan;
    plan.host = object.value(u"host"_s).toString();
    plan.projectId = object.value(u"projectId"_s).toString();
    plan.eventId = object.value(u"eventId"_s).toString();
    plan.seconds = object.value(u"seconds"_s).toDouble();
    plan.writesPerSecond = object.value(u"rate"_s).toDouble();
    for (const QJsonValue& value : object.value(u"songs"_s).toArray()) {
        const QJsonObject song = value.toObject();
        plan.songs.append(BenchSong{song.value(u"title"_s).toString(), song.value(u"artist"_s).toString(),
                                    song.value(u"files"_s).toInt()});
    }
    for (const QJsonValue& value : object.value(u"requests"_s).toArray()) {
        const QJsonObject request = value.toObject();
        plan.requests.append(
            GuestRequest{request.value(u"id"_s).toString(), request.value(u"song"_s).toInt(),
                         request.value(u"likes"_s).toInteger(), request.value(u"dislikes"_s).toInteger(),
                         QDateTime::fromString(request.value(u"createdAt"_s).toString(), Qt::ISODate)});
    }
    return plan;
}

QList<GuestRequest> seedRequests(const QList<BenchSong>& songs, int count) {
    // A fixed seed, so every run seeds the same votes.
    QRandomGenerator random(77);
    QList<GuestRequest> requests;
    for (int i = 0; i < count; ++i) {
        // Ids are zero-padded to three digits (seed000, seed001, …), songs cycle through the
        // library by i % songs.size(), likes fall in 0–39 and dislikes in 0–5, and createdAt is
        // one second apart so queueOf never meets a tie.
        requests.append(GuestRequest{u"seed%1"_s.arg(i, 3, 10, QChar(u'0')),
                                     static_cast<int>(i % songs.size()), random.bounded(40),
                                     random.bounded(6), seedTime.addSecs(i)});
    }
    return requests;
}

QList<WrittenState> runGuests(const WriterPlan& plan) {
    EmulatorDocuments documents(plan.host, plan.projectId);
    // A fixed seed, so the sequence of votes and replacements repeats from run to run.
    QRandomGenerator random(4242);
    QList<GuestRequest> requests = plan.requests;
    // State 0 is the seeded queue at ackNs 0, before any guest write.
    QList<WrittenState> states{WrittenState{0, false, queueOf(requests)}};
    const qint64 start = steadyNs();
    // At 20 writes per second, gap is 50 000 000 ns, and 60 seconds give total = 1 200 writes.
    const qint64 gap = static_cast<qint64>(1e9 / plan.writesPerSecond);
    const int total = static_cast<int>(plan.seconds * plan.writesPerSecond);
    const QString requestsPath = u"events/"_s + plan.eventId + u"/requests/"_s;
    for (int k = 0; k < total; ++k) {
        // Paced against the start, so a slow commit is made up for by the next ones.
        const qint64 due = start + k * gap;
        const qint64 now = steadyNs();
        // Sleeps only when ahead of schedule; when behind, the next write goes out at once.
        if (due > now)
            QThread::usleep(static_cast<unsigned long>((due - now) / 1000));
        QJsonArray writes;
        const bool isNew = random.bounded(5) == 0;
        if (isNew) {
            // The last entry in queue order is the lowest score and, among equal scores, the
            // newest request; requests must not be empty here.
            const QueueState queue = queueOf(requests);
            const QString lowest = queue.last().first;
            requests.removeIf([&](const GuestRequest& request) { return request.id == lowest; });
            // The delete and the create share one commit, so the database never holds more or
            // fewer requests than the seeded count.
            writes.append(QJsonObject{{u"delete"_s, documents.documentName(requestsPath + lowest)}});
            // k is unique per write, so the zero-padded id (guest0042) is unique too.
            GuestRequest added{u"guest%1"_s.arg(k, 4, 10, QChar(u'0')),
                               static_cast<int>(random.bounded(static_cast<int>(plan.songs.size()))), 0, 0,
                               seedTime.addSecs(100'000 + k)};
            writes.append(
                QJsonObject{{u"update"_s, documents.requestDocument(plan.eventId, added, plan.songs)},
                            {u"currentDocument"_s, QJsonObject{{u"exists"_s, false}}}});
            requests.append(added);
        } else {
            // A reference into the local copy, so the vote also changes the queue recorded after
            // the commit.
            GuestRequest& voted = requests[random.bounded(static_cast<int>(requests.size()))];
            if (random.bounded(5) == 0)
                ++voted.dislikes;
            else
                ++voted.likes;
            QJsonObject document = documents.requestDocument(plan.eventId, voted, plan.songs);
            QJsonObject fields = document.value(u"fields"_s).toObject();
            // Keeps only the three counters of the full document; together with updateMask, the
            // title, artist and createdAt stored in the database stay untouched.
            document[u"fields"_s] = QJsonObject{{u"likeCount"_s, fields.value(u"likeCount"_s)},
                                                {u"dislikeCount"_s, fields.value(u"dislikeCount"_s)},
                                                {u"score"_s, fields.value(u"score"_s)}};
            writes.append(QJsonObject{
                {u"update"_s, document},
                {u"updateMask"_s,
                 QJsonObject{{u"fieldPaths"_s, QJsonArray{u"likeCount"_s, u"dislikeCount"_s, u"score"_s}}}}});
        }
        // A refused commit ends the run, so fewer than total + 1 states are returned; runWriter
        // turns that into exit code 2.
        if (!documents.commit(writes))
            break;
        // The time is taken after commit returns, that is, once the emulator has acknowledged the
        // write.
        states.append(WrittenState{steadyNs(), isNew, queueOf(requests)});
    }
    return states;
}

QByteArray encodeStates(const QList<WrittenState>& states) {
    QByteArray out;
    for (const WrittenState& state : states) {
        // Each line reads "<ackNs> <new|vote> id:score id:score …", for example "0 vote seed000:37
        // seed001:12"; ids therefore must not contain spaces.
        out += QByteArray::number(state.ackNs) + ' ' + (state.isNewRequest ? "new" : "vote");
        for (const auto& [id, score] : state.queue)
            out += ' ' + id.toUtf8() + ':' + QByteArray::number(score);
        out += '\n';
    }
    return out;
}

QList<WrittenState> decodeStates(const QByteArray& text) {
    QList<WrittenState> states;
    // The empty piece after the final newline has fewer than two parts and is skipped.
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2)
            continue;
        WrittenState state{parts[0].toLongLong(), parts[1] == "new", {}};
        for (qsizetype i = 2; i < parts.size(); ++i) {
            // The last colon splits id from score, so an id may itself contain colons.
            const qsizetype colon = parts[i].lastIndexOf(':');
            state.queue.append(
                {QString::fromUtf8(parts[i].left(colon)), parts[i].mid(colon + 1).toLongLong()});
        }
        states.append(std::move(state));
    }
    return states;
}

} // namespace velmor::bench
