#include "platform/firestore/ListenStream.h"

namespace velmor::firestore::detail {

namespace v1 = google::firestore::v1;

ListenStream::ListenStream(std::shared_ptr<Connection> connection, OnResponse onResponse, OnClosed onClosed)
    : connection_(std::move(connection)), onResponse_(std::move(onResponse)), onClosed_(std::move(onClosed)),
      lease_(connection_) {}

void ListenStream::start(const std::optional<std::string>& token) {
    std::lock_guard lock(mutex_);
    if (started_ || closing_)
        return;
    // A closed client starts nothing; its worker is about to stop as well.
    if (!connection_->track(&context_)) {
        closing_ = true;
        return;
    }
    started_ = true;
    self_ = shared_from_this();
    connection_->prepare(context_, token);
    lease_.stub().async()->Listen(&context_, this);
    AddHold();
    holding_ = true;
    StartRead(&response_);
    if (!outgoing_.empty()) {
        writing_ = true;
        StartWrite(&outgoing_.front());
    }
    // Reactions run on gRPC's own threads (never inline), so starting under the lock is safe.
    StartCall();
}

void ListenStream::send(v1::ListenRequest request) {
    std::lock_guard lock(mutex_);
    if (closing_)
        return;
    outgoing_.push_back(std::move(request));
    if (started_ && !writing_) {
        writing_ = true;
        StartWrite(&outgoing_.front());
    }
}

void ListenStream::cancel() {
    std::lock_guard lock(mutex_);
    // After OnDone the context's call belongs to nobody: it is not touched again.
    if (done_)
        return;
    closing_ = true;
    if (!started_)
        return; // never reached gRPC: nothing to end
    if (writing_ && !onWire_) {
        // A reset of a stream whose opening may not have reached the server yet is a
        // protocol error to some servers, which then drop the whole connection with
        // every other call on it. The first write's completion proves the opening went
        // out; the cancellation waits for it.
        cancelPending_ = true;
        return;
    }
    context_.TryCancel();
    release();
}

void ListenStream::release() {
    closing_ = true;
    if (holding_) {
        holding_ = false;
        RemoveHold();
    }
}

void ListenStream::OnReadDone(bool ok) {
    if (!ok) {
        std::lock_guard lock(mutex_);
        // A read fails when the call is over, and also when a message does not parse: the
        // call then stays open and nothing more would come on it. Ending it here lets
        // OnDone report either; a call that is already over keeps the status it ended with.
        if (!closing_)
            context_.TryCancel();
        release();
        return;
    }
    onResponse_(std::move(response_));
    response_.Clear();
    StartRead(&response_);
}

void ListenStream::OnWriteDone(bool ok) {
    std::lock_guard lock(mutex_);
    outgoing_.pop_front();
    if (!ok) {
        writing_ = false;
        release();
        return;
    }
    onWire_ = true;
    if (cancelPending_) {
        cancelPending_ = false;
        writing_ = false;
        context_.TryCancel();
        release();
        return;
    }
    // Inside a reaction the call is alive, so the next write may start here.
    if (!outgoing_.empty() && !closing_) {
        StartWrite(&outgoing_.front());
        return;
    }
    writing_ = false;
}

void ListenStream::OnDone(const grpc::Status& status) {
    connection_->untrack(&context_); // closing the client no longer cancels this call
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        done_ = true;
        outgoing_.clear();
    }
    onClosed_(status);
    // Last touch: the owner may still hold this object, but calls on it do nothing now.
    auto self = std::move(self_);
}

} // namespace velmor::firestore::detail
