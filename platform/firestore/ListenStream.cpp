#include "platform/firestore/ListenStream.h"

namespace velmor::firestore::detail {

namespace v1 = google::firestore::v1;

ListenStream::ListenStream(std::shared_ptr<Connection> connection, OnResponse onResponse, OnClosed onClosed)
    : connection_(std::move(connection)), onResponse_(std::move(onResponse)), onClosed_(std::move(onClosed)) {
}

void ListenStream::start(const std::optional<std::string>& token) {
    self_ = shared_from_this();
    connection_->prepare(context_, token);
    connection_->stub().async()->Listen(&context_, this);
    StartRead(&response_);
    {
        std::lock_guard lock(mutex_);
        if (!outgoing_.empty() && !writing_) {
            writing_ = true;
            StartWrite(&outgoing_.front());
        }
    }
    StartCall();
}

void ListenStream::send(v1::ListenRequest request) {
    std::lock_guard lock(mutex_);
    if (finished_)
        return;
    outgoing_.push_back(std::move(request));
    if (!writing_ && self_) {
        writing_ = true;
        StartWrite(&outgoing_.front());
    }
}

void ListenStream::cancel() {
    context_.TryCancel();
}

void ListenStream::OnReadDone(bool ok) {
    if (!ok)
        return;
    onResponse_(std::move(response_));
    response_.Clear();
    StartRead(&response_);
}

void ListenStream::OnWriteDone(bool ok) {
    std::lock_guard lock(mutex_);
    outgoing_.pop_front();
    if (ok && !outgoing_.empty() && !finished_) {
        StartWrite(&outgoing_.front());
        return;
    }
    writing_ = false;
    if (!ok)
        finished_ = true;
}

void ListenStream::OnDone(const grpc::Status& status) {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    onClosed_(status);
    // gRPC is done with this object; the owner may still hold it, but only to cancel.
    auto self = std::move(self_);
}

} // namespace velmor::firestore::detail
