#pragma once

#include "platform/firestore/ClientSettings.h"
#include "platform/firestore/ProtoConvert.h"

#include <atomic>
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
    bool closed() const { return !alive_->load(); }

private:
    ClientSettings settings_;
    DatabaseName db_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<google::firestore::v1::Firestore::Stub> stub_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::mutex mutex_;
    std::set<grpc::ClientContext*> inflight_;
};

} // namespace velmor::firestore::detail
