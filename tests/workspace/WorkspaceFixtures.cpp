/*
 * Shared builders and helpers for the workspace tests. The request, event and library-file
 * builders fill every field with fixed values, so two calls with the same arguments compare equal.
 * RequestFeed hands the view model a stream the test feeds by hand; TemporaryHome redirects the
 * data and config folders into a temporary directory; TestLibrary seeds a library cache before
 * building the scanner; spinUntil and spinFor run the event loop so asynchronous work can finish.
 */
#include "tests/workspace/WorkspaceFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmor::test {

RequestItem request(const QString& id, const QString& title, const QString& artist, qint64 score,
                    const QString& eventId, int minute) {
    RequestItem item;
    item.id = id;
    item.eventId = eventId;
    item.title = title;
    item.artist = artist;
    item.createdAt = QDateTime(QDate(2025, 6, 14), QTime(21, minute, 9), Qt::UTC);
    item.score = score;
    item.likeCount = score > 0 ? score : 0;
    // Splits the score into likes and dislikes: 5 gives 5 and 0, -2 gives 0 and 2.
    item.dislikeCount = score < 0 ? -score : 0;
    return item;
}

Event event(const QString& id, bool cleanOnly) {
    return Event{id, u"Test Party"_s, QDateTime(QDate(2025, 6, 1), QTime(18, 0), Qt::UTC), cleanOnly,
                 std::nullopt};
}

MusicLibraryFile libraryFile(const QString& folder, const QString& fileName, const QString& title,
                             const QString& artist) {
    MusicLibraryFile file;
    file.filePath = folder + u'/' + fileName;
    file.id = MusicLibraryFile::makeId(file.filePath);
    file.fileName = fileName;
    file.title = title;
    file.artist = artist;
    // Fixed duration, size and modification time keep each built file deterministic for equality
    // checks.
    file.duration = 200.0;
    file.fileSize = 4'000'000;
    file.lastModified = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return file;
}

RequestFeed::RequestFeed() : state_(std::make_shared<State>()) {}

// Each call of the returned function records the event id, counts the opening and keeps the new
// stream's continuation as the producer, so send() feeds the most recent stream.
std::function<RequestFeed::Stream(const QString&)> RequestFeed::source() {
    std::shared_ptr<State> state = state_;
    return [state](const QString& eventId) {
        state->eventId = eventId;
        ++state->opened;
        return Stream([state](Stream::Continuation continuation) {
            // A weak pointer avoids a cycle: the state holds the continuation, which holds this
            // termination handler.
            std::weak_ptr<State> weak = state;
            continuation.setOnTermination([weak] {
                if (auto alive = weak.lock())
                    ++alive->terminations;
            });
            state->producer = continuation;
        });
    };
}

void RequestFeed::send(RequestList list) const {
    // Before any stream has been opened there is no producer, and the list is dropped.
    if (state_->producer)
        state_->producer->yield(std::move(list));
}

void RequestFeed::finish() const {
    if (state_->producer)
        state_->producer->finish();
}

// Saves the old values, points the data and config folders into the temporary directory and
// creates the music folder tests put files under.
TemporaryHome::TemporaryHome() : oldData_(qgetenv("XDG_DATA_HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_DATA_HOME", (dir_.path() + u"/data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + u"/config"_s).toUtf8());
    QDir(dir_.path()).mkpath(u"music"_s);
}

TemporaryHome::~TemporaryHome() {
    qputenv("XDG_DATA_HOME", oldData_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
}

QString TemporaryHome::musicFolder() const {
    return dir_.path() + u"/music"_s;
}

namespace {

// Always removes any earlier cache; with files it writes a new one, and with std::nullopt leaves
// none. If encoding fails an empty file is written.
QString writeLibrary(const QString& folder, const std::optional<QList<MusicLibraryFile>>& files) {
    const QString appFolder = folder + u"/app"_s;
    QDir().mkpath(appFolder);
    QFile::remove(appFolder + u"/MusicLibraryCache.json"_s);
    if (files) {
        MusicLibraryCache cache{folder + u"/music"_s, QDateTime::currentDateTimeUtc(), files->size(), *files};
        QFile out(appFolder + u"/MusicLibraryCache.json"_s);
        if (out.open(QIODevice::WriteOnly))
            out.write(encodeMusicLibraryCache(cache).value_or(QByteArray()));
    }
    return folder + u"/defaults.json"_s;
}

} // namespace

// writeLibrary runs while defaults is built, so the cache is on disk before the scanner is
// constructed.
TestLibrary::TestLibrary(const QString& folder, std::optional<QList<MusicLibraryFile>> files)
    : defaults(writeLibrary(folder, files)), preferences(defaults, folder),
      scanner(preferences, defaults, folder + u"/app"_s) {}

// Checks done before each wait, so a condition already met returns at once; otherwise it runs the
// event loop in 2 ms slices and returns false once the timeout has passed.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Runs the event loop for the whole duration instead of sleeping, so queued work keeps running
// meanwhile.
void spinFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace velmor::test
