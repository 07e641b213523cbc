#pragma once

#include "platform/firestore/ClientSettings.h"
#include "platform/firestore/ProtoConvert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace velmor::firestore::detail {

class StateWatcher;

// One gRPC channel (one connection to the service) and its stub, with the number of call
// objects made on it that still live.
struct ChannelSlot {
    std::uint64_t id = 0;
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<google::firestore::v1::Firestore::Stub> stub;
    std::size_t liveCalls = 0;
};

// What every call of one client shares: settings, the channel and stub, and the switch
// that silences callbacks once the client is gone. Calls in flight keep it alive.
//
// The channel can be replaced (a connection that no longer carries bytes): calls made
// from then on go on a new channel, with a new connection; the calls already made keep
// the channel they started on. A replaced channel is let go, on the thread that replaces
// or prunes, once its last call object is gone.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(ClientSettings settings);
    ~Connection();

    const ClientSettings& settings() const { return settings_; }
    const DatabaseName& db() const { return db_; }

    // Runs work on the executor, unless the client has been destroyed by then.
    void deliver(std::function<void()> work);
    // Asks the token source (when there is one) for the current token.
    void withToken(std::function<void(std::optional<std::string>)> then);
    // A context naming the database, with the bearer token when there is one.
    void prepare(grpc::ClientContext& context, const std::optional<std::string>& token) const;
    // The token source's "signed in, but no token now": such a call is not sent.
    static bool lacksToken(const std::optional<std::string>& token) { return token && token->empty(); }
    // Tells the token source when the service refused the token the call carried.
    void noteAnswer(const grpc::Status& status, const std::optional<std::string>& token) const;

    // In-flight calls register so that closing the client cancels them.
    bool track(grpc::ClientContext* context);
    void untrack(grpc::ClientContext* context);
    // Cancels what is in flight and silences every later callback.
    void close();
    // Call objects count themselves on the current channel while their context lives: a
    // started context holds the channel. See CallLease.
    ChannelSlot* acquireCall();
    void releaseCall(ChannelSlot* slot);

    // The current channel's id; a replaced one never comes back.
    std::uint64_t channelId();
    // Puts a new channel in place of the one with that id (nothing when it was replaced
    // already) and lets go of the replaced channels whose calls are all over.
    void replaceChannel(std::uint64_t id);
    // Lets go of the replaced channels whose calls are all over. Not on a gRPC thread.
    void pruneChannels();
    // The current channel's connectivity state; connect: an idle channel starts connecting.
    grpc_connectivity_state channelState(bool connect);
    // Calls `changed` with the channel's id once the current channel's state is no longer
    // `last` (or after the deadline), on a thread of the connection's own: the callback
    // must only hand the news on. Nothing is called after close().
    void watchChannelState(grpc_connectivity_state last, std::chrono::milliseconds deadline,
                           std::function<void(std::uint64_t channelId)> changed);

    // After close(): waits until every call object is gone, then lets go of the channels on
    // this thread. The last channel must not be released on one of gRPC's own threads (it
    // tears down the threads that run the callbacks, from one of them).
    void releaseChannel(std::chrono::milliseconds timeout);
    bool closed() const { return !alive_->load(); }

private:
    std::unique_ptr<ChannelSlot> makeChannel();
    // Caller holds mutex_; returns what the caller destroys after unlocking.
    std::vector<std::unique_ptr<ChannelSlot>> takeIdleRetired();

    ClientSettings settings_;
    DatabaseName db_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    std::condition_variable idle_;
    std::set<grpc::ClientContext*> inflight_;
    std::size_t liveCalls_ = 0; // on every channel
    std::uint64_t nextChannelId_ = 1;
    std::unique_ptr<ChannelSlot> current_; // none after releaseChannel()
    ChannelSlot released_;                 // what a call made after that counts on
    std::vector<std::unique_ptr<ChannelSlot>> retired_;
    std::unique_ptr<StateWatcher> stateWatcher_;
};

// Held by every call object, declared before its ClientContext so that it ends after it.
// The call is made with stub(): the channel it counts on.
class CallLease {
public:
    explicit CallLease(std::shared_ptr<Connection> connection)
        : connection_(std::move(connection)), slot_(connection_->acquireCall()) {}
    ~CallLease() { connection_->releaseCall(slot_); }
    CallLease(const CallLease&) = delete;
    CallLease& operator=(const CallLease&) = delete;

    google::firestore::v1::Firestore::Stub& stub() const { return *slot_->stub; }
    std::uint64_t channelId() const { return slot_->id; }

private:
    std::shared_ptr<Connection> connection_;
    ChannelSlot* slot_;
};

} // namespace velmor::firestore::detail
