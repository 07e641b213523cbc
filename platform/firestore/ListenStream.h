#pragma once

#include "platform/firestore/Connection.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace velmor::firestore::detail {

// One open Listen call. Requests queue up and go out one at a time; responses and the
// final status are handed to the callbacks on gRPC's threads. Keeps itself alive until
// gRPC is done with it (OnDone). send() and cancel() may be called from any thread at
// any time, also after the call has ended: they then do nothing.
class ListenStream final : public grpc::ClientBidiReactor<google::firestore::v1::ListenRequest,
                                                          google::firestore::v1::ListenResponse>,
                           public std::enable_shared_from_this<ListenStream> {
public:
    using OnResponse = std::function<void(google::firestore::v1::ListenResponse)>;
    using OnClosed = std::function<void(grpc::Status)>;

    ListenStream(std::shared_ptr<Connection> connection, OnResponse onResponse, OnClosed onClosed);

    void start(const std::optional<std::string>& token);
    void send(google::firestore::v1::ListenRequest request);
    // Ends the call; once started, the closed callback still comes (CANCELLED).
    void cancel();

    void OnReadDone(bool ok) override;
    void OnWriteDone(bool ok) override;
    void OnDone(const grpc::Status& status) override;

private:
    // Ends the owner's right to write: gRPC may finish the call once its own operations
    // are through. Caller holds mutex_.
    void release();

    std::shared_ptr<Connection> connection_;
    OnResponse onResponse_;
    OnClosed onClosed_;
    CallLease lease_;
    grpc::ClientContext context_;
    google::firestore::v1::ListenResponse response_;
    std::recursive_mutex mutex_;
    std::deque<google::firestore::v1::ListenRequest> outgoing_;
    bool started_ = false;
    // Writes come from the owner's thread, outside gRPC's reactions, so the call carries
    // a hold while the owner may still write; without it gRPC could end the call (and
    // free its state) between our check and StartWrite.
    bool holding_ = false;
    bool writing_ = false;
    bool closing_ = false;       // no new writes: cancelled, or the call is ending
    bool onWire_ = false;        // a write went through: the server knows the stream
    bool cancelPending_ = false; // cancelled before that: ended by the first write's completion
    bool done_ = false;          // OnDone has run: gRPC no longer knows this call
    std::shared_ptr<ListenStream> self_;
};

} // namespace velmor::firestore::detail
