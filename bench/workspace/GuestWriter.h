#pragma once

#include "bench/workspace/LiveQueueLibrary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

namespace velmor::bench {

// One guest request as the database holds it.
struct GuestRequest {
    QString id;
    int song = 0; // index into the library's songs
    qint64 likes = 0;
    qint64 dislikes = 0;
    QDateTime createdAt; // distinct for every request, so the queue order has no ties

    qint64 score() const { return likes - dislikes; }
};

// A request id with its score, in queue order: what the DJ should see.
using QueueState = QList<QPair<QString, qint64>>;

// The event's requests as the writer left them; the queue order is the program's (score
// highest first, then the oldest).
QueueState queueOf(QList<GuestRequest> requests);

// One write of a run: when the database acknowledged it (steady clock, ns) and the queue
// right after it.
struct WrittenState {
    qint64 ackNs = 0;
    bool isNewRequest = false;
    QueueState queue;
};

// The documents of one project of the Firestore emulator, written as its administrator,
// over one kept-alive connection. Blocking: each call runs a local event loop.
class EmulatorDocuments {
public:
    EmulatorDocuments(QString host, QString projectId);
    // Applies the writes atomically (one commit); false when the emulator refused them.
    bool commit(const QJsonArray& writes);

    QString documentName(const QString& path) const;
    QJsonObject requestDocument(const QString& eventId, const GuestRequest& request,
                                const QList<BenchSong>& songs) const;

private:
    QString host_;
    QString projectId_;
    QNetworkAccessManager network_;
};

// What the writer process is asked to do.
struct WriterPlan {
    QString host;
    QString projectId;
    QString eventId;
    double seconds = 60;
    double writesPerSecond = 20;
    QList<BenchSong> songs;
    QList<GuestRequest> requests; // as seeded
};

QJsonObject toJson(const WriterPlan& plan);
WriterPlan writerPlanFromJson(const QJsonObject& object);

// The seeded requests of an event: `count` songs of the library with random votes.
QList<GuestRequest> seedRequests(const QList<BenchSong>& songs, int count);

// The guests at a busy event: at the plan's rate, four in five writes a vote (a like, or
// now and then a dislike) on a random request, one in five a new request that replaces
// the lowest in one commit, so the event keeps its size. Returns every write's state, the
// seeded queue first (at ackNs 0); stops early when the emulator refuses a write.
QList<WrittenState> runGuests(const WriterPlan& plan);

// The states in a line-per-write text and back, for the hand-over between processes.
QByteArray encodeStates(const QList<WrittenState>& states);
QList<WrittenState> decodeStates(const QByteArray& text);

} // namespace velmor::bench
