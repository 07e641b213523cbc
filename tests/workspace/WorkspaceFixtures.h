#pragma once

#include "backend/Event.h"
#include "backend/RequestItem.h"
#include "library/MusicLibraryFile.h"
#include "library/MusicLibraryScanner.h"
#include "library/UserPreferences.h"
#include "platform/async/AsyncStream.h"
#include "platform/settings/UserDefaults.h"
#include "workspace/AudioFilePanel.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmor::test {

using RequestList = std::vector<RequestItem>;

// A request of an event; times a minute apart by `minute` so ties stay deterministic.
RequestItem request(const QString& id, const QString& title, const QString& artist, qint64 score,
                    const QString& eventId = QStringLiteral("EVT001"), int minute = 0);
Event event(const QString& id = QStringLiteral("EVT001"), bool cleanOnly = false);
// A library record whose path lies in the given folder.
MusicLibraryFile libraryFile(const QString& folder, const QString& fileName, const QString& title,
                             const QString& artist);

// Feeds request lists into the real stream type, as the database listener does.
class RequestFeed {
public:
    using Stream = AsyncStream<RequestList>;

    RequestFeed();
    // The source a view model asks for the event's stream.
    std::function<Stream(const QString&)> source();

    void send(RequestList list) const;
    void finish() const;
    // The consumer ended the stream (its listener returned or was stopped).
    bool terminated() const { return state_->terminations > 0; }
    int streamsOpened() const { return state_->opened; }
    QString lastEventId() const { return state_->eventId; }

private:
    struct State {
        std::optional<Stream::Continuation> producer;
        int terminations = 0;
        int opened = 0;
        QString eventId;
    };
    std::shared_ptr<State> state_;
};

// Answers the open panel as a test tells it, and remembers what it was asked.
class AnsweringFilePanel final : public AudioFilePanel {
public:
    OpenPanelAnswer answer;
    QList<QString> messages;
    std::function<void()> whileOpen; // runs while the panel is "open"
    OpenPanelAnswer runModal(const QString& message) override {
        messages.append(message);
        if (whileOpen)
            whileOpen();
        return answer;
    }
};

// Points the application folder and the user defaults at a temporary folder for the
// test's lifetime.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return dir_.path(); }
    QString musicFolder() const;

private:
    QTemporaryDir dir_;
    QByteArray oldData_;
    QByteArray oldConfig_;
};

// A real scanner whose library is the given files (read from its cache file at
// construction), or no library at all; with its own user defaults in the folder.
class TestLibrary {
public:
    TestLibrary(const QString& folder, std::optional<QList<MusicLibraryFile>> files);
    settings::UserDefaults defaults;
    UserPreferences preferences;
    MusicLibraryScanner scanner;
};

// Spins the event loop until done() holds or the time is up; returns done().
bool spinUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
void spinFor(std::chrono::milliseconds duration);

} // namespace velmor::test
