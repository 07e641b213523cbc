#pragma once

#include "platform/firestore/ClientSettings.h"
#include "platform/firestore/ProtoConvert.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>
#include <memory>
#include <mutex>
#include <set>

namespace velmor::firestore::detail {

// What every call of one client shares: settings, the channel and stub, and the switch
// that silences callbacks once the client is gone. Calls in flight keep it alive.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(ClientSettings settings);

    const ClientSettings& settings() const { return settings_; }
    const DatabaseName& db() const { return db_; }
    google::firestore::v1::Firestore::Stub& stub() { return *stub_; }

    // Runs work on the executor, unless the client has been destroyed by then.
    void deliver(std::function<void()> work);
    // Asks the token source (when there is one) for the current token.
    void withToken(std::function<void(std::optional<std::string>)> then);
    // A context naming the database, with the bearer token when there is one.
    void prepare(grpc::ClientContext& context, const std::optional<std::string>& token) const;

    // In-flight calls register so that closing the client cancels them.
    bool track(grpc::ClientContext* context);
    void untrack(grpc::ClientContext* context);
    // Cancels what is in flight and silences every later callback.
    void close();
    // Call objects count themselves while their context lives: a started context holds
    // the channel. See CallLease.
    void acquireCall();
    void releaseCall();
    // After close(): waits until every call object is gone, then lets go of the channel on
    // this thread. The last channel must not be released on one of gRPC's own threads (it
    // tears down the threads that run the callbacks, from one of them).
    void releaseChannel(std::chrono::milliseconds timeout);
    bool closed() const { return !alive_->load(); }

private:
    ClientSettings settings_;
    DatabaseName db_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<google::firestore::v1::Firestore::Stub> stub_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    std::condition_variable idle_;
    std::set<grpc::ClientContext*> inflight_;
    std::size_t liveCalls_ = 0;
};

// Held by every call object, declared before its ClientContext so that it ends after it.
class CallLease {
public:
    explicit CallLease(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {
        connection_->acquireCall();
    }
    ~CallLease() { connection_->releaseCall(); }
    CallLease(const CallLease&) = delete;
    CallLease& operator=(const CallLease&) = delete;

private:
    std::shared_ptr<Connection> connection_;
};

} // namespace velmor::firestore::detail
