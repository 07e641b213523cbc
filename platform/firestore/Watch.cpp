#include "platform/firestore/Watch.h"

#include "platform/firestore/Backoff.h"
#include "platform/firestore/Connection.h"
#include "platform/firestore/DocumentOrder.h"
#include "platform/firestore/ListenStream.h"
#include "platform/firestore/LocalCache.h"
#include "platform/firestore/WorkQueue.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <set>

namespace velmor::firestore::detail {

namespace v1 = google::firestore::v1;

namespace {

// Errors after which trying again cannot help; the rest (UNAVAILABLE, a dropped
// connection, an expired token …) are retried without the listener knowing.
bool isFinal(grpc::StatusCode code) {
    switch (code) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::ALREADY_EXISTS:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::OUT_OF_RANGE:
    case grpc::StatusCode::UNIMPLEMENTED:
    case grpc::StatusCode::DATA_LOSS:
        return true;
    default:
        return false;
    }
}

std::optional<Timestamp> timestampOf(const google::protobuf::Timestamp& t) {
    return Timestamp{t.seconds(), t.nanos()};
}

bool sameDocuments(const std::vector<DocumentSnapshot>& a, const std::vector<DocumentSnapshot>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].updateTime != b[i].updateTime || a[i].data != b[i].data)
            return false;
    return true;
}

} // namespace

// One registered listener: its callback, and the switch that silences it once removed.
struct ListenerState {
    std::function<void(Result<QuerySnapshot>)> callback;
    std::atomic<bool> active{true};
};

// One registered connectivity listener, silenced the same way.
struct ConnectivityState {
    std::function<void(bool offline)> callback;
    std::atomic<bool> active{true};
};

// Everything below runs on the queue's thread only.
class WatchCore {
public:
    explicit WatchCore(std::shared_ptr<Connection> connection)
        : connection_(std::move(connection)), cache_(connection_->settings().cacheDirectory) {}

    std::shared_ptr<WorkQueue> queue = std::make_shared<WorkQueue>();
    std::atomic<std::uint64_t> nextListenerId{1};

    void add(std::uint64_t listenerId, Query query, std::shared_ptr<ListenerState> listener);
    void remove(std::uint64_t listenerId);
    void addConnectivity(std::uint64_t id, std::shared_ptr<ConnectivityState> listener);
    void removeConnectivity(std::uint64_t id);
    void shutdown();

private:
    struct Target {
        std::uint64_t listenerId = 0;
        Query query{""};
        std::string cacheKey;
        std::string parent;
        v1::StructuredQuery structured;
        std::shared_ptr<ListenerState> listener;
        std::map<std::string, DocumentSnapshot> documents; // by path
        std::string resumeToken;                           // goes with the last raised result
        std::string pendingResumeToken;
        bool current = false;
        bool changed = false;
        bool raisedLive = false;
        std::vector<DocumentSnapshot> lastRaised;
    };

    void ensureStream();
    void openStream(std::uint64_t generation, std::optional<std::string> token);
    void closeStream();
    void sendAdd(const Target& target);
    void sendRemove(std::int32_t targetId);
    void onResponse(std::uint64_t generation, const v1::ListenResponse& response);
    void onClosed(std::uint64_t generation, const grpc::Status& status);
    void reconnectLater();
    void takeForLost();
    void watchHealth();
    void stopHealthWatch();
    void markHealthy();
    void watchChannel(grpc_connectivity_state state);
    void onChannelStateChanged(std::uint64_t channelId);
    bool anyTargetWaiting() const;
    void watchSilence();
    void stopSilenceWatch();
    void onSilenceCheck(std::uint64_t generation);
    void checkConnection();
    void stopConnectionCheck();
    void onConnectionChecked(std::uint64_t check, bool answered);
    void onTargetChange(const v1::TargetChange& change);
    void raiseSnapshots(const std::optional<Timestamp>& readTime);
    void resetTarget(std::int32_t targetId);
    void fail(std::int32_t targetId, Error error);
    void refuse(const std::vector<std::int32_t>& ids, const Error& error);
    void deliver(const std::shared_ptr<ListenerState>& listener, Result<QuerySnapshot> result);
    void deliver(const std::shared_ptr<ConnectivityState>& listener, bool offline);
    void setOffline(bool offline);
    template <typename F> void forEachTarget(const google::protobuf::RepeatedField<std::int32_t>& ids, F f);

    std::shared_ptr<Connection> connection_;
    LocalCache cache_;

    std::map<std::int32_t, Target> targets_;
    std::map<std::uint64_t, std::int32_t> targetOfListener_;
    std::int32_t nextTargetId_ = 1;

    std::shared_ptr<ListenStream> stream_;
    bool connecting_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t reconnectTimer_ = 0;
    // While a reconnect waits, the channel's state is watched: once a connection that could
    // not be made is made again, the reconnect goes at once. armedChannel_: the channel
    // whose watch is pending (0: none).
    bool channelFailed_ = false;
    std::uint64_t armedChannel_ = 0;
    // The reconnect at once has served a return since the last healthy stream: a network
    // that comes and goes meets the backoff from then on, not one new stream per return.
    bool returnedAtOnce_ = false;
    // The pending proof of the open stream's health (0: none), due once it has stayed up for
    // the health bound past its first consistent point.
    std::uint64_t healthCheck_ = 0;
    // The silence watch: since when the open stream has said nothing, and the pending look at
    // it (due at silenceDue_). While a target waits, a stream silent for the silence limit is
    // taken for lost; while none waits, one silent for the idle limit has its connection
    // checked. A response only moves the time; the look, when due, looks again for the rest
    // of the limit, so a busy stream costs no timer per message.
    WorkQueue::Clock::time_point quietSince_;
    std::uint64_t silenceCheck_ = 0;
    WorkQueue::Clock::time_point silenceDue_;
    // The connection check: the one in flight (checkTimer_ its deadline), when it began, and
    // when the last one was answered.
    bool checking_ = false;
    std::uint64_t checkId_ = 0;
    std::uint64_t checkTimer_ = 0;
    WorkQueue::Clock::time_point checkStarted_;
    WorkQueue::Clock::time_point checkedAt_;
    // Reconnection pacing.
    Backoff backoff_;
    bool stopped_ = false;
    // The stream was lost and its reconnect is pending: from the failure until a new stream
    // has proved healthy (see watchHealth). Listeners coming and going do not change it (a
    // restarted listener would otherwise flicker it), nor does a server that answers and then
    // breaks again.
    bool offline_ = false;
    std::map<std::uint64_t, std::shared_ptr<ConnectivityState>> connectivity_;
};

void WatchCore::add(std::uint64_t listenerId, Query query, std::shared_ptr<ListenerState> listener) {
    if (stopped_ || !listener->active)
        return;
    Target target;
    target.listenerId = listenerId;
    target.listener = std::move(listener);
    auto structured = toProto(connection_->db(), query, target.parent);
    if (!structured) {
        deliver(target.listener, structured.error());
        return;
    }
    target.structured = std::move(structured.value());
    target.cacheKey = connection_->db().database() + '\x1f' + query.canonicalId();
    target.query = std::move(query);

    // Start from what the cache holds, so the listener sees its last array at once, even
    // offline; the resume token then lets the server send only what changed since.
    if (auto cached = cache_.load(target.cacheKey)) {
        target.resumeToken = cached->resumeToken;
        for (const auto& document : cached->documents)
            target.documents.emplace(document.path, document);
        QuerySnapshot snapshot;
        snapshot.documents = std::move(cached->documents);
        snapshot.readTime = cached->readTime;
        snapshot.fromCache = true;
        deliver(target.listener, std::move(snapshot));
    }

    // The stream's silence counts from now if no target was waiting already.
    if (!anyTargetWaiting())
        quietSince_ = WorkQueue::Clock::now();
    const auto id = nextTargetId_++;
    targetOfListener_[listenerId] = id;
    auto& stored = targets_.emplace(id, std::move(target)).first->second;
    if (stream_) {
        sendAdd(stored);
        watchSilence();
    } else {
        ensureStream();
    }
}

void WatchCore::remove(std::uint64_t listenerId) {
    const auto found = targetOfListener_.find(listenerId);
    if (found == targetOfListener_.end())
        return;
    const auto targetId = found->second;
    targetOfListener_.erase(found);
    targets_.erase(targetId);
    if (targets_.empty())
        closeStream();
    else if (stream_)
        sendRemove(targetId);
}

void WatchCore::addConnectivity(std::uint64_t id, std::shared_ptr<ConnectivityState> listener) {
    if (stopped_ || !listener->active)
        return;
    deliver(listener, offline_);
    connectivity_.emplace(id, std::move(listener));
}

void WatchCore::removeConnectivity(std::uint64_t id) {
    connectivity_.erase(id);
}

void WatchCore::setOffline(bool offline) {
    if (offline == offline_)
        return;
    offline_ = offline;
    for (const auto& [id, listener] : connectivity_)
        deliver(listener, offline);
}

void WatchCore::shutdown() {
    stopped_ = true;
    targets_.clear();
    targetOfListener_.clear();
    connectivity_.clear();
    closeStream();
}

void WatchCore::ensureStream() {
    if (stopped_ || stream_ || connecting_ || reconnectTimer_ != 0 || targets_.empty())
        return;
    connecting_ = true;
    const auto generation = ++generation_;
    connection_->withToken([queue = queue, this, generation](std::optional<std::string> token) {
        queue->post([this, generation, token = std::move(token)]() mutable {
            openStream(generation, std::move(token));
        });
    });
}

void WatchCore::openStream(std::uint64_t generation, std::optional<std::string> token) {
    if (generation != generation_ || !connecting_)
        return;
    connecting_ = false;
    if (targets_.empty())
        return;
    if (Connection::lacksToken(token)) {
        // Signed in, but no token now: not sent without one; asked for again later.
        reconnectLater();
        return;
    }
    auto work = queue;
    stream_ = std::make_shared<ListenStream>(
        connection_,
        [work, this, generation](v1::ListenResponse response) {
            work->post(
                [this, generation, response = std::move(response)] { onResponse(generation, response); });
        },
        [work, this, generation, connection = connection_, token](grpc::Status status) {
            connection->noteAnswer(status, token); // a refused token is renewed for the next stream
            work->post([this, generation, status] { onClosed(generation, status); });
        });
    for (auto& [id, target] : targets_) {
        target.current = false;
        sendAdd(target);
    }
    stream_->start(token);
    quietSince_ = WorkQueue::Clock::now();
    watchSilence();
    connection_->pruneChannels(); // what replaced channels' last calls left behind
}

void WatchCore::closeStream() {
    ++generation_; // whatever the old stream still reports is ignored
    connecting_ = false;
    if (reconnectTimer_ != 0) {
        queue->cancel(reconnectTimer_);
        reconnectTimer_ = 0;
    }
    stopSilenceWatch();
    stopHealthWatch();
    stopConnectionCheck();
    if (stream_) {
        stream_->cancel();
        stream_.reset();
    }
}

void WatchCore::sendAdd(const Target& target) {
    v1::ListenRequest request;
    request.set_database(connection_->db().database());
    auto* add = request.mutable_add_target();
    add->set_target_id(targetOfListener_.at(target.listenerId));
    add->mutable_query()->set_parent(target.parent);
    *add->mutable_query()->mutable_structured_query() = target.structured;
    if (!target.resumeToken.empty())
        add->set_resume_token(target.resumeToken);
    stream_->send(std::move(request));
}

void WatchCore::sendRemove(std::int32_t targetId) {
    v1::ListenRequest request;
    request.set_database(connection_->db().database());
    request.set_remove_target(targetId);
    stream_->send(std::move(request));
}

template <typename F>
void WatchCore::forEachTarget(const google::protobuf::RepeatedField<std::int32_t>& ids, F f) {
    // No ids: the change is about every target.
    if (ids.empty()) {
        for (auto& [id, target] : targets_)
            f(id, target);
        return;
    }
    for (const auto id : ids)
        if (auto it = targets_.find(id); it != targets_.end())
            f(id, it->second);
}

void WatchCore::onResponse(std::uint64_t generation, const v1::ListenResponse& response) {
    if (generation != generation_ || stopped_)
        return;
    // Heard: the connection carries bytes. Whether the stream works is its result's business
    // (watchHealth): a server that answers and then breaks is not back.
    quietSince_ = WorkQueue::Clock::now();
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange:
        onTargetChange(response.target_change());
        break;
    case v1::ListenResponse::kDocumentChange: {
        const auto& change = response.document_change();
        const auto document = fromProto(connection_->db(), change.document());
        for (const auto id : change.target_ids())
            if (auto it = targets_.find(id); it != targets_.end()) {
                it->second.documents[document.path] = document;
                it->second.changed = true;
            }
        for (const auto id : change.removed_target_ids())
            if (auto it = targets_.find(id);
                it != targets_.end() && it->second.documents.erase(document.path))
                it->second.changed = true;
        break;
    }
    case v1::ListenResponse::kDocumentDelete:
    case v1::ListenResponse::kDocumentRemove: {
        const bool deleted = response.has_document_delete();
        const auto path = connection_->db().relativePath(deleted ? response.document_delete().document()
                                                                 : response.document_remove().document());
        const auto& removedFrom = deleted ? response.document_delete().removed_target_ids()
                                          : response.document_remove().removed_target_ids();
        for (const auto id : removedFrom)
            if (auto it = targets_.find(id); it != targets_.end() && it->second.documents.erase(path))
                it->second.changed = true;
        break;
    }
    case v1::ListenResponse::kFilter: {
        // The server's count differs from ours: some removal was missed. Listen again
        // from scratch; the listener keeps its array until the fresh one is whole.
        const auto& filter = response.filter();
        if (auto it = targets_.find(filter.target_id());
            it != targets_.end() && it->second.documents.size() != static_cast<std::size_t>(filter.count()))
            resetTarget(filter.target_id());
        break;
    }
    default:
        break;
    }
    watchSilence();
}

void WatchCore::onTargetChange(const v1::TargetChange& change) {
    switch (change.target_change_type()) {
    case v1::TargetChange::NO_CHANGE:
        break;
    case v1::TargetChange::ADD:
        break;
    case v1::TargetChange::REMOVE:
        if (change.has_cause() && change.cause().code() != 0) {
            const Error error{static_cast<ErrorCode>(change.cause().code()), change.cause().message()};
            std::vector<std::int32_t> ids(change.target_ids().begin(), change.target_ids().end());
            if (ids.empty())
                for (const auto& [id, target] : targets_)
                    ids.push_back(id);
            refuse(ids, error);
        }
        return;
    case v1::TargetChange::CURRENT:
        forEachTarget(change.target_ids(), [](std::int32_t, Target& target) {
            target.current = true;
            target.changed = true;
        });
        break;
    case v1::TargetChange::RESET:
        // The listener keeps its last array until the whole new result is current. The
        // resume token goes with the documents just dropped: a stream lost before then
        // asks for the whole result again rather than for changes to a set it no longer has.
        forEachTarget(change.target_ids(), [](std::int32_t, Target& target) {
            target.documents.clear();
            target.resumeToken.clear();
            target.pendingResumeToken.clear();
            target.current = false;
            target.changed = true;
        });
        break;
    default:
        break;
    }
    if (!change.resume_token().empty())
        forEachTarget(change.target_ids(), [&](std::int32_t, Target& target) {
            target.pendingResumeToken = change.resume_token();
        });
    // The consistent point: a global NO_CHANGE with a read time. Only then is a current
    // target's document set whole.
    if (change.target_change_type() == v1::TargetChange::NO_CHANGE && change.target_ids().empty() &&
        change.has_read_time()) {
        raiseSnapshots(timestampOf(change.read_time()));
        if (std::any_of(targets_.begin(), targets_.end(),
                        [](const auto& entry) { return entry.second.current; }))
            watchHealth();
    }
}

// A current target raised by a consistent point: the stream brings results. It proves the
// connection back once it has stayed up for the health bound from then (a server that answers
// and then breaks, or a network that flaps, does not), so its list is shown at once while the
// verdict waits.
void WatchCore::watchHealth() {
    if (healthCheck_ != 0 || !stream_)
        return;
    const auto generation = generation_;
    healthCheck_ = queue->postAfter(connection_->settings().listenHealthyAfter, [this, generation] {
        healthCheck_ = 0;
        if (generation == generation_ && stream_ && !stopped_)
            markHealthy();
    });
}

void WatchCore::stopHealthWatch() {
    if (healthCheck_ != 0) {
        queue->cancel(healthCheck_);
        healthCheck_ = 0;
    }
}

// The stream stayed up past its result: the connection is back, and the next loss starts the
// backoff from its beginning, its first return at once again.
void WatchCore::markHealthy() {
    backoff_.reset();
    returnedAtOnce_ = false;
    setOffline(false);
}

void WatchCore::raiseSnapshots(const std::optional<Timestamp>& readTime) {
    for (auto& [id, target] : targets_) {
        if (!target.current)
            continue;
        const bool tokenMoved =
            !target.pendingResumeToken.empty() && target.pendingResumeToken != target.resumeToken;
        if (!target.pendingResumeToken.empty())
            target.resumeToken = target.pendingResumeToken;
        if (!target.changed && target.raisedLive) {
            if (tokenMoved)
                cache_.storeResumeToken(target.cacheKey, target.resumeToken);
            continue;
        }
        std::vector<DocumentSnapshot> documents;
        documents.reserve(target.documents.size());
        for (const auto& [path, document] : target.documents)
            documents.push_back(document);
        QuerySnapshot snapshot;
        snapshot.documents = orderedResult(target.query, std::move(documents));
        snapshot.readTime = readTime;
        snapshot.fromCache = false;
        target.changed = false;
        if (cache_.enabled())
            cache_.store(target.cacheKey, CachedQuery{snapshot.documents, target.resumeToken, readTime});
        // A reconnection resends the whole result; an unchanged array is not raised again.
        if (target.raisedLive && sameDocuments(snapshot.documents, target.lastRaised))
            continue;
        target.raisedLive = true;
        target.lastRaised = snapshot.documents;
        deliver(target.listener, std::move(snapshot));
    }
}

void WatchCore::resetTarget(std::int32_t targetId) {
    auto node = targets_.extract(targetId);
    if (node.empty())
        return;
    Target& target = node.mapped();
    target.documents.clear();
    target.resumeToken.clear();
    target.pendingResumeToken.clear();
    target.current = false;
    target.changed = true;
    cache_.storeResumeToken(target.cacheKey, {});
    const auto newId = nextTargetId_++;
    targetOfListener_[target.listenerId] = newId;
    node.key() = newId;
    auto& stored = targets_.insert(std::move(node)).position->second;
    if (stream_) {
        sendRemove(targetId);
        sendAdd(stored);
    }
}

void WatchCore::fail(std::int32_t targetId, Error error) {
    const auto it = targets_.find(targetId);
    if (it == targets_.end())
        return;
    auto listener = it->second.listener;
    targetOfListener_.erase(it->second.listenerId);
    targets_.erase(it);
    deliver(listener, std::move(error));
    if (targets_.empty())
        closeStream();
}

// The server refused these targets for good, each listener hears why. With none left nothing
// is pending: the server answered, so the listen is not offline.
void WatchCore::refuse(const std::vector<std::int32_t>& ids, const Error& error) {
    for (const auto id : ids)
        fail(id, error);
    if (targets_.empty())
        setOffline(false);
}

void WatchCore::onClosed(std::uint64_t generation, const grpc::Status& status) {
    if (generation != generation_ || stopped_)
        return;
    stream_.reset();
    stopSilenceWatch();
    stopHealthWatch();
    if (targets_.empty())
        return;
    if (isFinal(status.error_code())) {
        std::vector<std::int32_t> ids;
        for (const auto& [id, target] : targets_)
            ids.push_back(id);
        refuse(ids, toError(status));
        return;
    }
    reconnectLater();
}

// The backoff paces the attempts against a server that refuses or drops the stream; it grows
// with every loss until a stream proves healthy, also when each new stream is answered first.
void WatchCore::reconnectLater() {
    setOffline(true);
    reconnectTimer_ = queue->postAfter(backoff_.next(), [this] {
        reconnectTimer_ = 0;
        ensureStream();
    });
    // Meanwhile the channel (re)connects at its own pace: an idle one is asked to.
    channelFailed_ = false;
    watchChannel(connection_->channelState(true));
}

// While a reconnect waits: a channel that could not connect (TRANSIENT_FAILURE) and then
// connects (READY) has its network back, and the reconnect goes at once rather than when
// the backoff ends. That serves the first return after an outage only: until a stream has
// proved healthy again, a network that comes and goes meets the backoff. A channel that
// connects without having failed (the server itself cut the last connection, or the
// connection was replaced) leaves the pace to the backoff too.
void WatchCore::watchChannel(grpc_connectivity_state state) {
    if (reconnectTimer_ == 0 || stopped_ || returnedAtOnce_)
        return;
    if (state == GRPC_CHANNEL_TRANSIENT_FAILURE)
        channelFailed_ = true;
    if (state == GRPC_CHANNEL_READY && channelFailed_) {
        returnedAtOnce_ = true;
        queue->cancel(reconnectTimer_);
        reconnectTimer_ = 0;
        ensureStream();
        return;
    }
    if (state == GRPC_CHANNEL_SHUTDOWN)
        return;
    const auto channel = connection_->channelId();
    if (armedChannel_ == channel)
        return; // its watch is pending already
    armedChannel_ = channel;
    connection_->watchChannelState(state, std::chrono::minutes(1), [queue = queue, this](std::uint64_t id) {
        queue->post([this, id] { onChannelStateChanged(id); });
    });
}

void WatchCore::onChannelStateChanged(std::uint64_t channelId) {
    if (armedChannel_ == channelId)
        armedChannel_ = 0;
    if (reconnectTimer_ == 0 || stopped_)
        return; // nothing waits for it any more
    // An idle channel (its connection closed) is asked to connect again, at its own pace.
    watchChannel(connection_->channelState(true));
}

// The stream cannot bring its result any more: reopened like one the server dropped, every
// target again with its resume token, on a new connection, as this one is taken for broken.
void WatchCore::takeForLost() {
    closeStream();
    connection_->replaceChannel(connection_->channelId());
    reconnectLater();
}

// A target waits while it is not current, and also while it holds changes that no consistent
// point has raised yet: a server always follows CURRENT and every change with a global
// NO_CHANGE at once, so a stream that goes quiet before it has lost its answer as surely.
bool WatchCore::anyTargetWaiting() const {
    return std::any_of(targets_.begin(), targets_.end(),
                       [](const auto& entry) { return !entry.second.current || entry.second.changed; });
}

// Makes sure a look is pending while a stream is open: at the end of the silence limit while
// a target waits (anyTargetWaiting), else at the end of the idle limit, unless a connection
// check is in flight.
void WatchCore::watchSilence() {
    if (!stream_ || stopped_)
        return;
    const auto& settings = connection_->settings();
    WorkQueue::Clock::time_point due;
    if (anyTargetWaiting())
        due = quietSince_ + settings.listenSilenceLimit;
    else if (!checking_)
        due = std::max(quietSince_, checkedAt_) + settings.listenIdleCheckAfter;
    else
        return; // the check's answer or its deadline comes first
    if (silenceCheck_ != 0) {
        if (silenceDue_ <= due)
            return; // it looks again when it comes
        queue->cancel(silenceCheck_);
    }
    silenceDue_ = due;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - WorkQueue::Clock::now());
    const auto generation = generation_;
    silenceCheck_ = queue->postAfter(std::max(wait, std::chrono::milliseconds(1)),
                                     [this, generation] { onSilenceCheck(generation); });
}

void WatchCore::stopSilenceWatch() {
    if (silenceCheck_ != 0) {
        queue->cancel(silenceCheck_);
        silenceCheck_ = 0;
    }
}

void WatchCore::onSilenceCheck(std::uint64_t generation) {
    if (generation != generation_ || stopped_)
        return;
    silenceCheck_ = 0;
    if (!stream_)
        return;
    const auto& settings = connection_->settings();
    const auto now = WorkQueue::Clock::now();
    if (anyTargetWaiting()) {
        if (now - quietSince_ >= settings.listenSilenceLimit) {
            // Nothing came for too long while a target waits: the stream is taken for lost,
            // and its connection with it. A connection whose bytes went wrong (stray bytes
            // read as the header of a frame that never ends) carries every new stream into
            // the same silence, and nothing the client can see tells it from a server that
            // dropped the target; a new connection serves both.
            takeForLost();
            return;
        }
    } else if (!checking_ && now - std::max(quietSince_, checkedAt_) >= settings.listenIdleCheckAfter) {
        checkConnection();
        return;
    }
    watchSilence(); // something came meanwhile: the rest of the limit from then
}

namespace {

// What the connection check reads: a document nobody writes. The server answers "not found",
// or refuses the read (rules, token); any answer proves that the connection carries bytes.
constexpr const char* connectionCheckDocument = "connectionCheck/none";

struct CheckCall {
    explicit CheckCall(std::shared_ptr<Connection> connection) : lease(std::move(connection)) {}
    CallLease lease;
    grpc::ClientContext context;
    v1::GetDocumentRequest request;
    v1::Document response;
};

} // namespace

// The stream has been quiet for the idle limit while nothing waits: one small call on the same
// connection, answered within the check's deadline, shows that the quiet is the server's.
void WatchCore::checkConnection() {
    checking_ = true;
    const auto check = ++checkId_;
    checkStarted_ = WorkQueue::Clock::now();
    const auto deadline = connection_->settings().listenCheckDeadline;
    // The deadline counts from here, a token still to come included.
    checkTimer_ = queue->postAfter(deadline, [this, check] { onConnectionChecked(check, false); });
    const auto until = std::chrono::system_clock::now() + deadline;
    auto connection = connection_;
    connection_->withToken([connection, until, queue = queue, this, check](std::optional<std::string> token) {
        auto call = std::make_shared<CheckCall>(connection);
        call->request.set_name(connection->db().documentName(connectionCheckDocument));
        connection->prepare(call->context, token);
        call->context.set_deadline(until);
        if (!connection->track(&call->context))
            return;
        call->lease.stub().async()->GetDocument(
            &call->context, &call->request, &call->response,
            [connection, call, queue, this, check](grpc::Status status) {
                connection->untrack(&call->context);
                // Only the deadline says that no answer came; a cancelled check is a closed client's.
                if (status.error_code() == grpc::StatusCode::CANCELLED)
                    return;
                const bool answered = status.error_code() != grpc::StatusCode::DEADLINE_EXCEEDED;
                queue->post([this, check, answered] { onConnectionChecked(check, answered); });
            });
    });
}

void WatchCore::stopConnectionCheck() {
    checking_ = false;
    ++checkId_; // what the one in flight still reports is ignored
    if (checkTimer_ != 0) {
        queue->cancel(checkTimer_);
        checkTimer_ = 0;
    }
}

void WatchCore::onConnectionChecked(std::uint64_t check, bool answered) {
    if (check != checkId_ || !checking_ || stopped_)
        return;
    const auto started = checkStarted_;
    stopConnectionCheck();
    if (!stream_)
        return;
    if (answered || quietSince_ > started) {
        // The connection carries bytes (the answer, or the stream's own, meanwhile).
        checkedAt_ = WorkQueue::Clock::now();
        watchSilence();
        return;
    }
    // No answer in time: the connection no longer carries bytes. The stream on it is lost
    // with it, and so is every new one on it.
    takeForLost();
}

void WatchCore::deliver(const std::shared_ptr<ListenerState>& listener, Result<QuerySnapshot> result) {
    connection_->deliver([listener, result = std::move(result)]() mutable {
        // Checked on the executor's thread, so a removal there silences what is queued.
        if (listener->active)
            listener->callback(std::move(result));
    });
}

void WatchCore::deliver(const std::shared_ptr<ConnectivityState>& listener, bool offline) {
    connection_->deliver([listener, offline] {
        if (listener->active)
            listener->callback(offline);
    });
}

Watch::Watch(std::shared_ptr<Connection> connection)
    : core_(std::make_shared<WatchCore>(std::move(connection))) {}

Watch::~Watch() {
    auto* core = core_.get();
    core_->queue->post([core] { core->shutdown(); });
    // Runs the shutdown, then stops: nothing of the core runs after this.
    std::promise<void> done;
    core_->queue->post([&done] { done.set_value(); });
    done.get_future().wait();
    core_->queue->stop();
}

std::function<void()> Watch::listen(Query query, std::function<void(Result<QuerySnapshot>)> callback) {
    const auto listenerId = core_->nextListenerId++;
    auto listener = std::make_shared<ListenerState>();
    listener->callback = std::move(callback);
    auto* core = core_.get();
    core_->queue->post([core, listenerId, query = std::move(query), listener]() mutable {
        core->add(listenerId, std::move(query), std::move(listener));
    });
    return [queue = std::weak_ptr<WorkQueue>(core_->queue), core, listenerId, listener] {
        listener->active = false;
        if (auto q = queue.lock())
            q->post([core, listenerId] { core->remove(listenerId); });
    };
}

std::function<void()> Watch::listenConnectivity(std::function<void(bool offline)> callback) {
    const auto id = core_->nextListenerId++;
    auto listener = std::make_shared<ConnectivityState>();
    listener->callback = std::move(callback);
    auto* core = core_.get();
    core_->queue->post([core, id, listener] { core->addConnectivity(id, listener); });
    return [queue = std::weak_ptr<WorkQueue>(core_->queue), core, id, listener] {
        listener->active = false;
        if (auto q = queue.lock())
            q->post([core, id] { core->removeConnectivity(id); });
    };
}

} // namespace velmor::firestore::detail
