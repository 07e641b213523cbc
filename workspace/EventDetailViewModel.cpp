#include "workspace/EventDetailViewModel.h"

#include "backend/FirestoreService.h"
#include "library/MusicLibraryCache.h"
#include "library/MusicLibraryScanner.h"
#include "platform/async/GiveWay.h"
#include "platform/errors/ErrorText.h"
#include "platform/files/WriteFailures.h"
#include "platform/log/Log.h"
#include "platform/style/TextStart.h"
#include "workspace/AudioFilePanel.h"
#include "workspace/MatchCacheActor.h"
#include "workspace/SongMatchChoice.h"
#include "workspace/UserDefaultsActor.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velmor {

namespace {

QSet<QString> idsOf(const QList<RequestItem>& requests) {
    QSet<QString> ids;
    ids.reserve(requests.size());
    for (const RequestItem& request : requests)
        ids.insert(request.id);
    return ids;
}

const RequestItem* findRequest(const QList<RequestItem>& requests, const QString& id) {
    const auto it = std::find_if(requests.begin(), requests.end(),
                                 [&](const RequestItem& request) { return request.id == id; });
    return it == requests.end() ? nullptr : &*it;
}

qsizetype indexOfMatch(const QList<SongMatch>& matches, const QString& matchId) {
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (matches[i].id == matchId)
            return i;
    }
    return -1;
}

} // namespace

std::shared_ptr<EventDetailViewModel> EventDetailViewModel::create(Event event, Collaborators collaborators) {
    return std::make_shared<EventDetailViewModel>(PassKey{}, std::move(event), std::move(collaborators));
}

EventDetailViewModel::EventDetailViewModel(PassKey, Event event, Collaborators collaborators)
    : event_(std::move(event)), service_(collaborators.service), scanner_(&collaborators.scanner),
      matchCache_(&collaborators.matchCache), savedChoices_(&collaborators.savedChoices),
      filePanel_(&collaborators.filePanel), requestStream_(std::move(collaborators.requestStream)) {
    if (!requestStream_) {
        FirestoreService* service = service_;
        requestStream_ = [service](const QString& eventId) { return service->streamRequests(eventId); };
    }
    connect(&matchCache_->writeFailures(), &files::WriteFailures::changed, this,
            &EventDetailViewModel::refreshSaveFailure);
    connect(&savedChoices_->saveFailures(), &files::WriteFailures::changed, this,
            &EventDetailViewModel::refreshSaveFailure);
    refreshSaveFailure();
    if (service_) {
        offlineRegistration_ = service_->observeOffline([this](bool offline) {
            if (offline == isDatabaseOffline_)
                return;
            isDatabaseOffline_ = offline;
            Q_EMIT isDatabaseOfflineChanged();
        });
    }
}

EventDetailViewModel::~EventDetailViewModel() = default;

// MARK: - Listening

void EventDetailViewModel::startListening() {
    CancellationToken token;
    // Eager task: it runs up to its first wait for a list before this returns.
    auto task = listenForRequests(shared_from_this(), token);
    listenerTask_.emplace(Listener{std::move(task), token});
}

void EventDetailViewModel::stopListening() {
    if (listenerTask_)
        listenerTask_->token.cancel();
    // Dropping the handle detaches the task; it finishes the lists it already received.
    listenerTask_.reset();
}

QCoro::Task<void> EventDetailViewModel::listenForRequests(std::shared_ptr<EventDetailViewModel> selfArgument,
                                                          CancellationToken token) {
    // A local, not the parameter: it is released when the body ends, so the view model
    // (which holds this task's handle) can go before the frame does.
    auto self = std::move(selfArgument);
    RequestStream stream = self->requestStream_(self->event_.id);
    bool waiting = false;
    // A stop while waiting ends the stream at once; a stop during handling is noticed at
    // the next wait, so the lists received until then are all handled.
    const auto callbackId = token.onCancel([&stream, &waiting] {
        if (waiting)
            stream.close();
    });
    while (true) {
        if (token.isCancelled())
            stream.close();
        waiting = true;
        // Each list is the whole queue: when several wait, the newest stands for them all,
        // so the screen is never more than one list behind the database.
        auto next = stream.newest();
        std::optional<LiveList<RequestItem>> delivery = co_await next;
        waiting = false;
        if (!delivery)
            break;
        self->setRequestsLoadFailed(delivery->failed);
        // A refusal brings the last list again: handled only if the wait for the newest passed
        // it over, so the rows stay as they are.
        if (delivery->items && (!delivery->failed || !self->isShowing(*delivery->items)))
            co_await self->handleList(std::move(*delivery->items));
    }
    token.removeCallback(callbackId);
    // The workspace closes: what its matching left for the event's file is written now, and
    // a saved choice whose write failed is tried again.
    self->savedChoices_->retryFailedSave();
    auto written = self->matchCache_->writeSoon(self->event_.id);
    co_await written;
}

QCoro::Task<void> EventDetailViewModel::handleList(std::vector<RequestItem> list) {
    // Choices made before this list were written into the cache entry when they were made.
    choicesDuringList_.clear();
    co_await giveWay();
    // Requests are matched against the library once its cache file has been read.
    if (scanner_->isLoadingCache()) {
        QCoro::Task<void> loaded = scanner_->whenCacheLoaded();
        co_await loaded;
    }

    std::stable_sort(list.begin(), list.end(),
                     [](const RequestItem& a, const RequestItem& b) { return a.score > b.score; });
    setRequests(QList<RequestItem>(list.begin(), list.end()));
    const QSet<QString> currentIds = idsOf(requests_);

    auto lookup = matchCache_->cachedEntry(event_.id);
    std::optional<MatchCacheActor::Entry> entry = co_await lookup;
    if (entry)
        entry->matches = withSavedPicksChosen(std::move(entry->matches));
    // Candidates found in an older library, or with another clean-only setting, do not serve
    // this event: every request is matched afresh, but what the DJ decided on those matches
    // stays.
    QList<SongMatch> decidedBefore;
    QSet<QString> skippedBefore;
    bool libraryChanged = false;
    if (entry && (entry->libraryChanged || entry->cleanOnly.value_or(false) != event_.cleanOnly)) {
        decidedBefore = std::move(entry->matches);
        skippedBefore = std::move(entry->skippedByDJ);
        libraryChanged = entry->libraryChanged;
        entry.reset();
    }

    if (entry && entry->requestIds == currentIds) {
        refreshFromCache(entry->matches);
    } else {
        if (entry)
            co_await updateIncrementally(entry->requestIds, entry->matches, currentIds);
        else
            co_await matchAllRequests(std::move(decidedBefore), std::move(skippedBefore), libraryChanged);
        auto storing = matchCache_->storeMatches(event_.id, currentIds, songMatches_, event_.cleanOnly);
        co_await storing;
    }
    choicesDuringList_.clear();
}

QList<SongMatch> EventDetailViewModel::rebuildFromRequests(const QList<SongMatch>& cachedMatches,
                                                           const QSet<QString>& removed) const {
    QList<SongMatch> rebuilt;
    rebuilt.reserve(cachedMatches.size());
    for (const SongMatch& cached : cachedMatches) {
        if (removed.contains(cached.id))
            continue;
        const RequestItem* request = findRequest(requests_, cached.request.id);
        if (!request)
            continue;
        rebuilt.append(
            SongMatch(request->id, *request, cached.potentialMatches, cached.selectedFile, cached.isSkipped));
    }
    return rebuilt;
}

void EventDetailViewModel::refreshFromCache(const QList<SongMatch>& cachedMatches) {
    // Brought into the current score order, so the rank shown and the export follow the queue.
    setSongMatches(withChoices(orderMatchesByRequests(requests_, rebuildFromRequests(cachedMatches, {}))));
}

QCoro::Task<void> EventDetailViewModel::updateIncrementally(QSet<QString> cachedIds,
                                                            QList<SongMatch> cachedMatches,
                                                            QSet<QString> currentIds) {
    const QSet<QString> added = currentIds - cachedIds;
    const QSet<QString> removed = cachedIds - currentIds;
    logLine(u"📊 Incremental cache update: +"_s + QString::number(added.size()) + u" added, -"_s +
            QString::number(removed.size()) + u" removed"_s);

    QList<SongMatch> kept = rebuildFromRequests(cachedMatches, removed);
    if (added.isEmpty()) {
        setSongMatches(withChoices(orderMatchesByRequests(requests_, kept)));
        co_return;
    }

    co_await giveWay();
    setIsMatching(true);
    QList<RequestItem> toMatch;
    for (const RequestItem& request : requests_) {
        if (added.contains(request.id))
            toMatch.append(request);
    }
    const int total = static_cast<int>(toMatch.size());
    const QList<SavedSelection> saved = savedSelections();
    setMatchingProgress({0, total});
    for (int i = 0; i < total; ++i) {
        kept.append(matchOneRequest(toMatch[i], saved));
        setMatchingProgress({i + 1, total});
        if (i % 5 == 0)
            co_await giveWay();
    }
    setIsMatching(false);
    setSongMatches(withChoices(orderMatchesByRequests(requests_, kept)));
}

QCoro::Task<void> EventDetailViewModel::matchAllRequests(QList<SongMatch> decidedBefore,
                                                         QSet<QString> skippedBefore, bool libraryChanged) {
    if (!scanner_->cache()) {
        QList<SongMatch> skipped;
        skipped.reserve(requests_.size());
        for (const RequestItem& request : requests_)
            skipped.append(SongMatch(request, {}, std::nullopt, true));
        setSongMatches(withChoices(
            keepingDecisions(std::move(skipped), decidedBefore, skippedBefore, nullptr, libraryChanged)));
        co_return;
    }

    co_await giveWay();
    setIsMatching(true);
    setMatchingProgress({0, static_cast<int>(requests_.size())});
    const QList<RequestItem> toMatch = requests_;
    const QList<SavedSelection> saved = savedSelections();
    QList<SongMatch> matched;
    matched.reserve(toMatch.size());
    for (qsizetype i = 0; i < toMatch.size(); ++i) {
        matched.append(matchOneRequest(toMatch[i], saved));
        setMatchingProgress({static_cast<int>(i + 1), static_cast<int>(requests_.size())});
        if (i % 5 == 0)
            co_await giveWay();
    }
    setSongMatches(withChoices(keepingDecisions(std::move(matched), decidedBefore, skippedBefore,
                                                scanner_->cache().get(), libraryChanged)));
    setIsMatching(false);
}

QList<SongMatch> EventDetailViewModel::keepingDecisions(QList<SongMatch> fresh,
                                                        const QList<SongMatch>& before,
                                                        const QSet<QString>& skippedBefore,
                                                        const MusicLibraryCache* library,
                                                        bool libraryChanged) {
    if (before.isEmpty())
        return fresh;
    QHash<QString, const SongMatch*> decided;
    for (const SongMatch& match : before) {
        if (decidedByDJ(match, skippedBefore) && !decided.contains(match.id))
            decided.insert(match.id, &match);
    }
    const auto libraryRecordOf = [library](const QString& path) -> const MusicLibraryFile* {
        if (!library)
            return nullptr;
        const auto it = std::find_if(library->files.begin(), library->files.end(),
                                     [&path](const MusicLibraryFile& file) { return file.filePath == path; });
        return it == library->files.end() ? nullptr : &*it;
    };
    for (SongMatch& match : fresh) {
        const SongMatch* earlier = decided.value(match.id);
        if (!earlier)
            continue;
        if (earlier->isSkipped) {
            match.selectedFile = earlier->selectedFile; // none after a skip on the screen
        } else if (earlier->selectedFile) {
            // A pick comes with the library's own record of its file, newer than the one
            // decided on. One whose file a completed scan no longer found would put a missing
            // file into the playlist: its request is matched afresh. Without a scan since, a
            // file browsed outside the library stays the DJ's.
            if (const MusicLibraryFile* record = libraryRecordOf(earlier->selectedFile->filePath))
                match.selectedFile = *record;
            else if (libraryChanged && library)
                continue;
            else
                match.selectedFile = earlier->selectedFile;
        } else if (earlier->potentialMatches.isEmpty()) {
            // Included while it had no candidate: what the library holds for it now is proposed.
            match.isSkipped = false;
            continue;
        } else {
            match.selectedFile.reset();
        }
        match.isSkipped = earlier->isSkipped;
    }
    return fresh;
}

SongMatch EventDetailViewModel::matchOneRequest(const RequestItem& request,
                                                const QList<SavedSelection>& saved) const {
    SongMatch match(request, scanner_->findMatches(request, candidateLimit, event_.cleanOnly));
    if (auto file = savedSelectionOf(match, saved)) {
        // The DJ's own pick, as when chosen on the screen: no longer skipped, also when the
        // library has no candidate for the request.
        match.selectedFile = std::move(*file);
        match.isSkipped = false;
    }
    return match;
}

QList<SongMatch> EventDetailViewModel::withSavedPicksChosen(QList<SongMatch> cached) const {
    const auto carriesFileWhileSkipped = [](const SongMatch& match) {
        return match.isSkipped && match.selectedFile;
    };
    // Only older entries hold such matches: a skip clears the file, a saved pick the skip.
    if (std::none_of(cached.begin(), cached.end(), carriesFileWhileSkipped))
        return cached;
    const QList<SavedSelection> saved = savedSelections();
    for (SongMatch& match : cached) {
        if (!carriesFileWhileSkipped(match))
            continue;
        const SavedSelection* pick = savedChoiceOf(match, saved);
        if (pick && pick->filePath == match.selectedFile->filePath)
            match.isSkipped = false;
    }
    return cached;
}

QList<SongMatch> EventDetailViewModel::orderMatchesByRequests(const QList<RequestItem>& requests,
                                                              const QList<SongMatch>& matches) {
    QHash<QString, qsizetype> firstIndex;
    firstIndex.reserve(matches.size());
    for (qsizetype i = 0; i < matches.size(); ++i)
        if (!firstIndex.contains(matches[i].id))
            firstIndex.insert(matches[i].id, i);
    QList<SongMatch> ordered;
    ordered.reserve(requests.size());
    for (const RequestItem& request : requests) {
        const auto it = firstIndex.constFind(request.id);
        if (it != firstIndex.constEnd())
            ordered.append(matches[*it]);
    }
    return ordered;
}

QList<SongMatch> EventDetailViewModel::withChoices(QList<SongMatch> matches) const {
    if (choicesDuringList_.isEmpty())
        return matches;
    for (SongMatch& match : matches) {
        const auto it = choicesDuringList_.constFind(match.id);
        if (it == choicesDuringList_.constEnd())
            continue;
        match.selectedFile = it->selectedFile;
        match.isSkipped = it->isSkipped;
    }
    return matches;
}

// MARK: - File choices

void EventDetailViewModel::persistChoice(const SongMatch& match) {
    // Recorded for a list being handled now, whose entry may predate the choice.
    choicesDuringList_.insert(match.id, Choice{match.selectedFile, match.isSkipped});
    // Queued on the store at once, in order with the listener's lookups and stores; the
    // task needs nothing of this object, so it is not awaited.
    matchCache_->updateMatchChoice(event_.id, match.id, match.selectedFile, match.isSkipped);
}

void EventDetailViewModel::selectFile(const MusicLibraryFile& file, const QString& matchId) {
    logLine(u"📌 selectFile called for matchId: "_s + matchId);
    logLine(u"   File: "_s + file.filePath);
    const qsizetype index = indexOfMatch(songMatches_, matchId);
    if (index < 0) {
        logLine(u"❌ Could not find match with id: "_s + matchId);
        return;
    }
    logLine(u"✅ Found match at index "_s + QString::number(index));
    SongMatch& match = songMatches_[index];
    match.selectedFile = file;
    match.isSkipped = false;
    Q_EMIT songMatchesChanged();
    logLine(u"✅ Updated songMatches array and notified Qt"_s);
    // Into the cache entry at once, so the next list (a vote) keeps the choice.
    persistChoice(match);
    // The request id is taken now: a later change of the queue cannot redirect the save.
    saveSelection(match.request.id, file);
}

void EventDetailViewModel::toggleSkip(const QString& matchId) {
    const qsizetype index = indexOfMatch(songMatches_, matchId);
    if (index < 0)
        return;
    SongMatch& match = songMatches_[index];
    match.isSkipped = !match.isSkipped;
    if (match.isSkipped)
        match.selectedFile.reset();
    Q_EMIT songMatchesChanged();
    persistChoice(match);
}

void EventDetailViewModel::browseForFile(const QString& matchId) {
    const qsizetype index = indexOfMatch(songMatches_, matchId);
    if (index < 0) {
        logLine(u"❌ Could not find match with id: "_s + matchId);
        return;
    }
    // Taken before the panel opens: the queue may change while it is open.
    const RequestItem request = songMatches_[index].request;
    // The panel's title and the log line name the request by a readable start of the guest's
    // title and artist: either can be a megabyte.
    const QString title = style::readableStart(request.title);
    const QString artist = style::readableStart(request.artist);
    const QString message = u"Select file for '"_s + title + u"' by "_s + artist;
    logLine(u"🔍 Opening file browser for: "_s + title + u" by "_s + artist);
    const OpenPanelAnswer answer = filePanel_->runModal(message);
    logLine(u"📁 Panel response: "_s + (answer.confirmed ? u"OK"_s : u"Cancel"_s));
    if (!answer.confirmed || !answer.filePath) {
        logLine(u"⚠️ User cancelled or no URL selected"_s);
        return;
    }
    const QString& path = *answer.filePath;
    logLine(u"✅ Selected file: "_s + path);
    MusicLibraryFile file;
    file.id = MusicLibraryFile::makeId(path);
    file.filePath = path;
    file.fileName = QFileInfo(path).fileName();
    file.title = request.title;
    file.artist = request.artist;
    file.fileSize = 0;
    file.lastModified = QDateTime::currentDateTimeUtc();
    selectFile(file, matchId);
    logLine(u"💾 File selection saved"_s);
}

QCoro::Task<void> EventDetailViewModel::deleteRequest(QString requestId) {
    // The caller's task may outlive the screen: keep the view model until the end.
    auto self = shared_from_this();
    try {
        if (!service_)
            throw std::runtime_error("no database service");
        co_await service_->deleteRequest(event_.id, requestId);
    } catch (const std::exception& error) {
        logLine(u"❌ Failed to delete request: "_s + errorDescription(error));
        co_return;
    }
    QList<SongMatch> matches = songMatches_;
    matches.removeIf([&](const SongMatch& match) { return match.request.id == requestId; });
    setSongMatches(std::move(matches));
    QList<RequestItem> requests = requests_;
    requests.removeIf([&](const RequestItem& request) { return request.id == requestId; });
    setRequests(std::move(requests));
}

// MARK: - Saved file choices

QCoro::Task<void> EventDetailViewModel::saveSelection(QString requestId, MusicLibraryFile file) {
    // Only values go along: the save outlives nothing it does not own.
    UserDefaultsActor* store = savedChoices_;
    const QString eventId = event_.id;
    // Hop to the store: the save runs after the caller has returned.
    co_await giveWay();
    store->replaceSelection(
        SavedSelection{requestId, eventId, file.filePath, QDateTime::currentDateTimeUtc()},
        QString::fromUtf16(savedSelectionsKey));
    logLine(u"💾 Selection saved to UserDefaults"_s);
}

QList<SavedSelection> EventDetailViewModel::savedSelections() const {
    // Nothing stored, or bytes that do not decode: no saved choice.
    return savedChoices_->loadSelections(QString::fromUtf16(savedSelectionsKey));
}

std::optional<MusicLibraryFile> EventDetailViewModel::loadSavedSelection(const SongMatch& match) const {
    return savedSelectionOf(match, savedSelections());
}

const SavedSelection* EventDetailViewModel::savedChoiceOf(const SongMatch& match,
                                                          const QList<SavedSelection>& selections) const {
    const auto saved =
        std::find_if(selections.begin(), selections.end(), [&](const SavedSelection& selection) {
            return selection.requestId == match.id && selection.eventId == event_.id;
        });
    return saved == selections.end() ? nullptr : &*saved;
}

std::optional<MusicLibraryFile>
EventDetailViewModel::savedSelectionOf(const SongMatch& match,
                                       const QList<SavedSelection>& selections) const {
    const SavedSelection* saved = savedChoiceOf(match, selections);
    if (!saved)
        return std::nullopt;
    const auto& library = scanner_->cache();
    if (!library)
        return std::nullopt;
    for (const MusicLibraryFile& file : library->files) {
        if (file.filePath == saved->filePath)
            return file;
    }
    return std::nullopt;
}

// MARK: - Published fields

void EventDetailViewModel::refreshSaveFailure() {
    // The event's own file holds its skips, the saved choices its picks.
    const QString failure = matchCache_->writeFailures().failure(event_.id).value_or(
        savedChoices_->saveFailures().anyFailure().value_or(QString()));
    if (failure == saveFailure_)
        return;
    saveFailure_ = failure;
    Q_EMIT saveFailureChanged();
}

void EventDetailViewModel::setRequests(QList<RequestItem> requests) {
    requests_ = std::move(requests);
    const bool first = !hasReceivedRequests_;
    hasReceivedRequests_ = true;
    Q_EMIT requestsChanged();
    if (first)
        Q_EMIT hasReceivedRequestsChanged();
}

void EventDetailViewModel::setSongMatches(QList<SongMatch> matches) {
    songMatches_ = std::move(matches);
    Q_EMIT songMatchesChanged();
}

void EventDetailViewModel::setIsMatching(bool matching) {
    isMatching_ = matching;
    Q_EMIT isMatchingChanged();
}

void EventDetailViewModel::setMatchingProgress(MatchingProgress progress) {
    matchingProgress_ = progress;
    Q_EMIT matchingProgressChanged();
}

void EventDetailViewModel::setRequestsLoadFailed(bool failed) {
    if (failed == requestsLoadFailed_)
        return;
    requestsLoadFailed_ = failed;
    Q_EMIT requestsLoadFailedChanged();
}

bool EventDetailViewModel::isShowing(const std::vector<RequestItem>& list) const {
    return hasReceivedRequests_ && std::equal(list.begin(), list.end(), requests_.begin(), requests_.end());
}

} // namespace velmor
