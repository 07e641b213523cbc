#pragma once

#include "backend/Event.h"
#include "backend/LiveList.h"
#include "backend/RequestItem.h"
#include "library/MusicLibraryFile.h"
#include "library/SavedSelection.h"
#include "library/SongMatch.h"
#include "platform/async/AsyncStream.h"
#include "platform/async/CancellationToken.h"
#include "platform/firestore/ListenerRegistration.h"
#include "workspace/MatchingProgress.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace velmor {

struct MusicLibraryCache;

class AudioFilePanel;
class FirestoreService;
class MatchCacheActor;
class MusicLibraryScanner;
class UserDefaultsActor;

// The live state of one event's workspace: the event's requests in score order, one
// SongMatch per request with the DJ's file choice or skip, and the progress of matching.
// While listening it consumes the event's request stream (the newest list when several
// wait), matches the requests that are new to the event's match-cache entry and stores the
// result there. Screens read the
// properties and call the operations. Main-thread only.
//
// Held by a shared pointer (create()): the running listener keeps its view model alive.
class EventDetailViewModel final : public QObject, public std::enable_shared_from_this<EventDetailViewModel> {
    Q_OBJECT
    Q_PROPERTY(QList<velmor::RequestItem> requests READ requests NOTIFY requestsChanged)
    Q_PROPERTY(QList<velmor::SongMatch> songMatches READ songMatches NOTIFY songMatchesChanged)
    Q_PROPERTY(bool isMatching READ isMatching NOTIFY isMatchingChanged)
    Q_PROPERTY(velmor::MatchingProgress matchingProgress READ matchingProgress NOTIFY matchingProgressChanged)
    Q_PROPERTY(bool hasReceivedRequests READ hasReceivedRequests NOTIFY hasReceivedRequestsChanged)
    Q_PROPERTY(bool isDatabaseOffline READ isDatabaseOffline NOTIFY isDatabaseOfflineChanged)
    Q_PROPERTY(QString saveFailure READ saveFailure NOTIFY saveFailureChanged)
    Q_PROPERTY(bool requestsLoadFailed READ requestsLoadFailed NOTIFY requestsLoadFailedChanged)

public:
    using RequestStream = AsyncStream<LiveList<RequestItem>>;

    // What the view model works with, handed down by whoever builds the screen (the
    // application's composition root, or a test); each must outlive the view model.
    struct Collaborators {
        MusicLibraryScanner& scanner;
        MatchCacheActor& matchCache;
        UserDefaultsActor& savedChoices;
        AudioFilePanel& filePanel;
        // The database gateway: the event's requests, their deletion and the event's
        // settings. None only where the lists come from requestStream and nothing is written.
        FirestoreService* service = nullptr;
        // The event's live request lists; the service's request stream unless given.
        std::function<RequestStream(const QString& eventId)> requestStream = {};
    };

    static std::shared_ptr<EventDetailViewModel> create(Event event, Collaborators collaborators);
    ~EventDetailViewModel() override;

    const Event& event() const { return event_; }
    // The database gateway the screen writes through (none in tests that write nothing).
    FirestoreService* service() const { return service_; }
    const QList<RequestItem>& requests() const { return requests_; }
    const QList<SongMatch>& songMatches() const { return songMatches_; }
    bool isMatching() const { return isMatching_; }
    MatchingProgress matchingProgress() const { return matchingProgress_; }
    // Whether a list of the event's requests has arrived yet (from the database or its local
    // cache). Until then an empty `requests` says nothing about the event.
    bool hasReceivedRequests() const { return hasReceivedRequests_; }
    // Whether the database is out of reach (FirestoreService::observeOffline); false without
    // a database gateway.
    bool isDatabaseOffline() const { return isDatabaseOffline_; }
    // Why the DJ's choices on the event cannot be saved at the moment (its match-cache file or
    // the saved choices cannot be written: the write's failure); empty while they are saved.
    // What waits is written once that works again.
    const QString& saveFailure() const { return saveFailure_; }
    // The database refused the listen of the requests: what `requests` holds is the last list
    // it brought, and the listen is tried again; false once a list comes again.
    bool requestsLoadFailed() const { return requestsLoadFailed_; }
    bool isListening() const { return listenerTask_.has_value(); }
    // The library the requests are matched against.
    MusicLibraryScanner& scanner() const { return *scanner_; }

    // Starts the listener task and returns at once; a listener already stored is replaced
    // without being stopped (the screen pairs every start with a stop).
    void startListening();
    // Cancels the listener: the newest of the lists already received is still handled, then
    // it ends and the event's match-cache file is written without delay.
    void stopListening();

    // The DJ's choices on one request.
    void selectFile(const MusicLibraryFile& file, const QString& matchId);
    void toggleSkip(const QString& matchId);
    void browseForFile(const QString& matchId);
    QCoro::Task<void> deleteRequest(QString requestId);

    // Saved file choices.
    QCoro::Task<void> saveSelection(QString requestId, MusicLibraryFile file);
    // The library file of the match's saved choice, if the library holds it.
    std::optional<MusicLibraryFile> loadSavedSelection(const SongMatch& match) const;

    // For each request, in order, its first match; matches of other requests are dropped.
    static QList<SongMatch> orderMatchesByRequests(const QList<RequestItem>& requests,
                                                   const QList<SongMatch>& matches);

    // Candidates asked of the matcher per request.
    static constexpr int candidateLimit = 10;

Q_SIGNALS:
    void requestsChanged();
    void songMatchesChanged();
    void isMatchingChanged();
    void matchingProgressChanged();
    void hasReceivedRequestsChanged();
    void isDatabaseOfflineChanged();
    void saveFailureChanged();
    void requestsLoadFailedChanged();

private:
    struct PassKey {};

public:
    EventDetailViewModel(PassKey, Event event, Collaborators collaborators);

private:
    // The DJ's latest choice on a match while a list is being handled.
    struct Choice {
        std::optional<MusicLibraryFile> selectedFile;
        bool isSkipped = false;
    };
    struct Listener {
        QCoro::Task<void> task;
        CancellationToken token;
    };

    static QCoro::Task<void> listenForRequests(std::shared_ptr<EventDetailViewModel> self,
                                               CancellationToken token);
    QCoro::Task<void> handleList(std::vector<RequestItem> list);
    void refreshFromCache(const QList<SongMatch>& cachedMatches);
    QCoro::Task<void> updateIncrementally(QSet<QString> cachedIds, QList<SongMatch> cachedMatches,
                                          QSet<QString> currentIds);
    // decidedBefore: the event's earlier matches whose DJ decisions outlive the new candidates,
    // skippedBefore the requests the DJ skipped among them; libraryChanged: a scan has
    // completed since they were made.
    QCoro::Task<void> matchAllRequests(QList<SongMatch> decidedBefore = {}, QSet<QString> skippedBefore = {},
                                       bool libraryChanged = false);
    // The fresh matches with the skips, includes and file choices the DJ made on the earlier
    // ones (`skippedBefore`: the requests the DJ skipped). `library`: the library now, if any;
    // `libraryChanged`: a scan has completed since the earlier matches were made, so a pick
    // whose file the library no longer holds is matched afresh.
    static QList<SongMatch> keepingDecisions(QList<SongMatch> fresh, const QList<SongMatch>& before,
                                             const QSet<QString>& skippedBefore,
                                             const MusicLibraryCache* library, bool libraryChanged);
    // The saved choices, decoded once for a whole list.
    QList<SavedSelection> savedSelections() const;
    // The match's saved choice in this event, if any.
    const SavedSelection* savedChoiceOf(const SongMatch& match, const QList<SavedSelection>& saved) const;
    std::optional<MusicLibraryFile> savedSelectionOf(const SongMatch& match,
                                                     const QList<SavedSelection>& saved) const;
    // The cached matches, a skipped one that carries its request's saved pick taken as chosen.
    QList<SongMatch> withSavedPicksChosen(QList<SongMatch> cached) const;
    SongMatch matchOneRequest(const RequestItem& request, const QList<SavedSelection>& saved) const;
    // Cached matches rebuilt with the current values of their requests, in cached order.
    QList<SongMatch> rebuildFromRequests(const QList<SongMatch>& cachedMatches,
                                         const QSet<QString>& removed) const;
    // Applies the choices the DJ made while the list was being handled.
    QList<SongMatch> withChoices(QList<SongMatch> matches) const;
    // Writes a match's file and skip flag into the event's match-cache entry.
    void persistChoice(const SongMatch& match);

    void refreshSaveFailure();
    void setRequests(QList<RequestItem> requests);
    void setSongMatches(QList<SongMatch> matches);
    void setIsMatching(bool matching);
    void setMatchingProgress(MatchingProgress progress);
    void setRequestsLoadFailed(bool failed);
    // Whether `requests` is this list as the stream brought it.
    bool isShowing(const std::vector<RequestItem>& list) const;

    const Event event_;
    FirestoreService* service_;
    MusicLibraryScanner* scanner_;
    MatchCacheActor* matchCache_;
    UserDefaultsActor* savedChoices_;
    AudioFilePanel* filePanel_;
    std::function<RequestStream(const QString&)> requestStream_;

    QList<RequestItem> requests_;
    QList<SongMatch> songMatches_;
    bool isMatching_ = false;
    MatchingProgress matchingProgress_;
    bool hasReceivedRequests_ = false;
    bool isDatabaseOffline_ = false;
    QString saveFailure_;
    bool requestsLoadFailed_ = false;
    firestore::ListenerRegistration offlineRegistration_;
    std::optional<Listener> listenerTask_;
    QHash<QString, Choice> choicesDuringList_;
};

} // namespace velmor
