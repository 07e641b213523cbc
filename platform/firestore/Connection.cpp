#include "platform/firestore/Connection.h"

namespace velmor::firestore::detail {

Connection::Connection(ClientSettings settings)
    : settings_(std::move(settings)), db_{settings_.projectId, settings_.databaseId} {
    // gRPC stays initialised for the whole process: the last channel of a client may be
    // released by a call's completion on a gRPC thread, where shutting gRPC down aborts.
    static const bool grpcInitialised = (grpc_init(), true);
    (void)grpcInitialised;
    auto credentials = settings_.useTls ? grpc::SslCredentials(grpc::SslCredentialsOptions())
                                        : grpc::InsecureChannelCredentials();
    grpc::ChannelArguments arguments;
    // Keeps an idle listen stream from being dropped silently by middleboxes. The service
    // (and its emulator) accept a ping every five minutes at most while calls are open and
    // none without calls; a faster ping earns a GOAWAY ("too_many_pings") that drops every
    // call of the connection. A quiet listen stream sends no data, so the pings must not
    // wait for data either.
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 5 * 60 * 1000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    arguments.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 0);
    // A connection of its own: what one client cancels or closes never reaches the calls
    // of another client in the process.
    arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    // Reconnection pacing is the client's own (see the listen stream's backoff).
    arguments.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 250);
    arguments.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 5000);
    channel_ = grpc::CreateCustomChannel(settings_.endpoint, credentials, arguments);
    stub_ = google::firestore::v1::Firestore::NewStub(channel_);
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

void Connection::acquireCall() {
    std::lock_guard lock(mutex_);
    ++liveCalls_;
}

void Connection::releaseCall() {
    std::lock_guard lock(mutex_);
    if (--liveCalls_ == 0)
        idle_.notify_all();
}

void Connection::close() {
    std::lock_guard lock(mutex_);
    alive_->store(false);
    for (auto* context : inflight_)
        context->TryCancel();
}

void Connection::releaseChannel(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool idle = idle_.wait_for(lock, timeout, [this] { return liveCalls_ == 0; });
    lock.unlock();
    if (!idle) {
        // A call ignored its cancellation: its completion would then release the channel
        // on a gRPC thread. Keeping the channel (the stub holds it) for the rest of the
        // process is the lesser harm.
        (void)stub_.release();
        channel_.reset();
        return;
    }
    stub_.reset();
    channel_.reset();
}

} // namespace velmor::firestore::detail
