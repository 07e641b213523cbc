#include "platform/firestore/Connection.h"

#include <future>

namespace velmor::firestore::detail {

// gRPC's C++ interface tells of a channel's state changes only through a completion queue:
// this thread drains one, handing each change to the callback it was asked with.
class StateWatcher {
public:
    StateWatcher() : shared_(std::make_shared<Shared>()) {
        thread_ = std::thread([shared = shared_] {
            void* tag = nullptr;
            bool ok = false;
            while (shared->queue.Next(&tag, &ok)) {
                auto* then = static_cast<std::function<void()>*>(tag);
                (*then)();
                delete then;
            }
            shared->done.set_value();
        });
    }
    ~StateWatcher() { stop(std::chrono::milliseconds(0)); }

    void watch(grpc::Channel& channel, grpc_connectivity_state last, std::chrono::milliseconds deadline,
               std::function<void()> then) {
        channel.NotifyOnStateChange(last, std::chrono::system_clock::now() + deadline, &shared_->queue,
                                    new std::function<void()>(std::move(then)));
    }

    // No watch may be asked for from here on. A watch ends when its channel's state changes,
    // its channel is let go, or its deadline passes; the thread ends with the last one. A
    // thread that has not ended within the timeout (a channel kept for the rest of the
    // process) is left to end by itself.
    void stop(std::chrono::milliseconds timeout) {
        if (!thread_.joinable())
            return;
        shared_->queue.Shutdown();
        if (ended_.wait_for(timeout) == std::future_status::ready)
            thread_.join();
        else
            thread_.detach();
    }

private:
    struct Shared {
        grpc::CompletionQueue queue;
        std::promise<void> done;
    };
    std::shared_ptr<Shared> shared_;
    std::future<void> ended_ = shared_->done.get_future();
    std::thread thread_;
};

Connection::Connection(ClientSettings settings)
    : settings_(std::move(settings)), db_{settings_.projectId, settings_.databaseId} {
    // gRPC stays initialised for the whole process: the last channel of a client may be
    // released by a call's completion on a gRPC thread, where shutting gRPC down aborts.
    static const bool grpcInitialised = (grpc_init(), true);
    (void)grpcInitialised;
    current_ = makeChannel();
}

Connection::~Connection() = default;

std::unique_ptr<ChannelSlot> Connection::makeChannel() {
    auto credentials = settings_.useTls ? grpc::SslCredentials(grpc::SslCredentialsOptions())
                                        : grpc::InsecureChannelCredentials();
    grpc::ChannelArguments arguments;
    // Keeps an idle listen stream from being dropped silently by middleboxes. The service
    // (and its emulator) accept a ping every five minutes at most while calls are open and
    // none without calls; a faster ping earns a GOAWAY ("too_many_pings") that drops every
    // call of the connection. A quiet listen stream sends no data, so the pings must not
    // wait for data either. Whether a quiet connection still carries bytes is the listen's
    // own check (see defaultListenIdleCheckAfter), with a call, not a ping.
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 5 * 60 * 1000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    // A connection of its own: what one client cancels or closes never reaches the calls
    // of another client in the process, and a replaced channel makes a new connection.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    // The channel's own reconnection pacing; the listen's attempts have a backoff of their
    // own (see the watch), and one waiting for the connection goes as soon as it is back.
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 250);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 5000);
    auto slot = std::make_unique<ChannelSlot>();
    slot->id = nextChannelId_++;
    slot->channel = grpc::CreateCustomChannel(settings_.endpoint, credentials, arguments);
    slot->stub = google::firestore::v1::Firestore::NewStub(slot->channel);
    return slot;
}

void Connection::deliver(std::function<void()> work) {
    if (!settings_.executor)
        return;
    settings_.executor([alive = alive_, work = std::move(work)] {
        if (alive->load())
            work();
    });
}

void Connection::withToken(std::function<void(std::optional<std::string>)> then) {
    if (!settings_.tokenSource) {
        then(std::nullopt);
        return;
    }
    settings_.tokenSource(std::move(then));
}

void Connection::prepare(grpc::ClientContext& context, const std::optional<std::string>& token) const {
    // Without this header the service cannot route the call (the emulator answers a
    // listen with UNKNOWN).
    context.AddMetadata("google-cloud-resource-prefix", db_.database());
    if (token && !token->empty())
        context.AddMetadata("authorization", "Bearer " + *token);
}

void Connection::noteAnswer(const grpc::Status& status, const std::optional<std::string>& token) const {
    if (status.error_code() == grpc::StatusCode::UNAUTHENTICATED && token && !token->empty() &&
        settings_.tokenRejected)
        settings_.tokenRejected(*token);
}

bool Connection::track(grpc::ClientContext* context) {
    std::lock_guard lock(mutex_);
    if (!alive_->load())
        return false;
    inflight_.insert(context);
    return true;
}

void Connection::untrack(grpc::ClientContext* context) {
    std::lock_guard lock(mutex_);
    inflight_.erase(context);
}

ChannelSlot* Connection::acquireCall() {
    std::lock_guard lock(mutex_);
    ++liveCalls_;
    // After releaseChannel() a call object is still made now and then (a token that came
    // late); it counts on no channel, and track() refuses its call.
    ChannelSlot* slot = current_ ? current_.get() : &released_;
    ++slot->liveCalls;
    return slot;
}

void Connection::releaseCall(ChannelSlot* slot) {
    // Only counted here: this may run on a gRPC thread, where no channel may be let go.
    std::lock_guard lock(mutex_);
    --slot->liveCalls;
    if (--liveCalls_ == 0)
        idle_.notify_all();
}

std::uint64_t Connection::channelId() {
    std::lock_guard lock(mutex_);
    return current_ ? current_->id : 0;
}

std::vector<std::unique_ptr<ChannelSlot>> Connection::takeIdleRetired() {
    std::vector<std::unique_ptr<ChannelSlot>> idle;
    for (auto it = retired_.begin(); it != retired_.end();) {
        if ((*it)->liveCalls == 0) {
            idle.push_back(std::move(*it));
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
    return idle;
}

void Connection::replaceChannel(std::uint64_t id) {
    std::vector<std::unique_ptr<ChannelSlot>> idle;
    {
        std::lock_guard lock(mutex_);
        if (!alive_->load() || !current_ || current_->id != id)
            return;
        retired_.push_back(std::move(current_));
        current_ = makeChannel();
        idle = takeIdleRetired();
    }
    // Destroyed here, outside the lock: a channel's end waits for nothing of ours.
}

void Connection::pruneChannels() {
    std::vector<std::unique_ptr<ChannelSlot>> idle;
    std::lock_guard lock(mutex_);
    if (!alive_->load())
        return;
    idle = takeIdleRetired();
    // `idle` ends after the lock is released (declared before it).
}

grpc_connectivity_state Connection::channelState(bool connect) {
    std::shared_ptr<grpc::Channel> channel;
    {
        std::lock_guard lock(mutex_);
        if (current_)
            channel = current_->channel;
    }
    return channel ? channel->GetState(connect) : GRPC_CHANNEL_SHUTDOWN;
}

void Connection::watchChannelState(grpc_connectivity_state last, std::chrono::milliseconds deadline,
                                   std::function<void(std::uint64_t channelId)> changed) {
    std::lock_guard lock(mutex_);
    if (!alive_->load() || !current_)
        return;
    if (!stateWatcher_)
        stateWatcher_ = std::make_unique<StateWatcher>();
    stateWatcher_->watch(*current_->channel, last, deadline,
                         [alive = alive_, id = current_->id, changed = std::move(changed)] {
                             if (alive->load())
                                 changed(id);
                         });
}

void Connection::close() {
    std::lock_guard lock(mutex_);
    alive_->store(false);
    for (auto* context : inflight_)
        context->TryCancel();
}

void Connection::releaseChannel(std::chrono::milliseconds timeout) {
    std::vector<std::unique_ptr<ChannelSlot>> slots;
    std::unique_ptr<StateWatcher> watcher;
    {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, timeout, [this] { return liveCalls_ == 0; });
        retired_.push_back(std::move(current_));
        for (auto& slot : retired_) {
            if (slot->liveCalls == 0)
                slots.push_back(std::move(slot));
            else
                // A call ignored its cancellation: its completion would then release the
                // channel on a gRPC thread. Keeping the channel (the slot holds it, and the
                // call still counts on the slot) for the rest of the process is the lesser
                // harm.
                (void)slot.release();
        }
        retired_.clear();
        watcher = std::move(stateWatcher_);
    }
    // The channels end here, on this thread; so do the state watches on them, and with
    // the last one the watcher's thread.
    slots.clear();
    if (watcher)
        watcher->stop(std::chrono::seconds(1));
}

} // namespace velmor::firestore::detail
