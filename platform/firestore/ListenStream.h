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
// gRPC is done with it.
class ListenStream final : public grpc::ClientBidiReactor<google::firestore::v1::ListenRequest,
                                                          google::firestore::v1::ListenResponse>,
                           public std::enable_shared_from_this<ListenStream> {
public:
    using OnResponse = std::function<void(google::firestore::v1::ListenResponse)>;
    using OnClosed = std::function<void(grpc::Status)>;

    ListenStream(std::shared_ptr<Connection> connection, OnResponse onResponse, OnClosed onClosed);

    void start(const std::optional<std::string>& token);
    void send(google::firestore::v1::ListenRequest request);
    // Ends the call; the closed callback still comes (CANCELLED).
    void cancel();

    void OnReadDone(bool ok) override;
    void OnWriteDone(bool ok) override;
    void OnDone(const grpc::Status& status) override;

private:
    std::shared_ptr<Connection> connection_;
    OnResponse onResponse_;
    OnClosed onClosed_;
    grpc::ClientContext context_;
    google::firestore::v1::ListenResponse response_;
    std::recursive_mutex mutex_;
    std::deque<google::firestore::v1::ListenRequest> outgoing_;
    bool writing_ = false;
    bool finished_ = false;
    std::shared_ptr<ListenStream> self_;
};

} // namespace velmor::firestore::detail
