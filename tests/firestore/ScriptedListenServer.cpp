/*
 * Implements an in-process gRPC Firestore service with callback reactors: Listen streams queue
 * each request the client sends and write responses a test supplies, while Commit and GetDocument
 * read and write a map of documents. All shared state sits behind the server's recursive mutex,
 * and its condition variable wakes nextRequest and waitForStreamEnd whenever a request arrives or
 * a stream opens or ends. The gRPC server listens on an ephemeral loopback port with a
 * ConnectionRelay in front, so clients connect to the relay's port and a scripted commit can cut
 * them off. Only the newest Listen stream receives send and finish.
 */
#include "tests/firestore/ScriptedListenServer.h"

namespace velmor::test {

namespace v1 = google::firestore::v1;

namespace {

// Splits the clock into whole seconds and leftover nanoseconds, e.g. 12.25 s gives seconds 12 and
// nanos 250000000.
google::protobuf::Timestamp now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    google::protobuf::Timestamp stamp;
    stamp.set_seconds(seconds.count());
    stamp.set_nanos(
        static_cast<int>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()));
    return stamp;
}

// One write applied to the store, as the service applies it (top-level field paths only).
grpc::Status apply(std::map<std::string, v1::Document>& store, const v1::Write& write,
                   const google::protobuf::Timestamp& time) {
    // A delete checks no precondition and succeeds whether or not the document is stored.
    if (write.has_delete_()) {
        store.erase(write.delete_());
        return grpc::Status::OK;
    }
    const v1::Document& update = write.update();
    const auto found = store.find(update.name());
    const bool exists = found != store.end();
    // Only the exists precondition is checked: true needs a stored document, false forbids one.
    if (write.has_current_document() && write.current_document().has_exists()) {
        if (write.current_document().exists() && !exists)
            return {grpc::StatusCode::NOT_FOUND, "No document to update: " + update.name()};
        if (!write.current_document().exists() && exists)
            return {grpc::StatusCode::ALREADY_EXISTS, "Document already exists: " + update.name()};
    }
    v1::Document document;
    // With a mask over a stored document, the stored copy is the start, so unmasked fields
    // survive; otherwise the document starts empty, keeping the stored create time on a replace or
    // stamping the commit time on a new one.
    if (exists && write.has_update_mask())
        document = found->second;
    else
        *document.mutable_create_time() = exists ? found->second.create_time() : time;
    document.set_name(update.name());
    if (write.has_update_mask()) {
        // A masked path missing from the update removes that field; each path is used as a single
        // top-level key, so "a.b" names one key, not a nested field.
        for (const auto& path : write.update_mask().field_paths()) {
            const auto value = update.fields().find(path);
            if (value == update.fields().end())
                document.mutable_fields()->erase(path);
            else
                (*document.mutable_fields())[path] = value->second;
        }
    } else {
        *document.mutable_fields() = update.fields();
    }
    // Only REQUEST_TIME transforms write anything; the field gets the same time as the update
    // time.
    for (const auto& transform : write.update_transforms())
        if (transform.set_to_server_value() == v1::DocumentTransform::FieldTransform::REQUEST_TIME)
            *(*document.mutable_fields())[transform.field_path()].mutable_timestamp_value() = time;
    *document.mutable_update_time() = time;
    store[update.name()] = std::move(document);
    return grpc::Status::OK;
}

} // namespace

class ScriptedListenServer::Stream final
    : public grpc::ServerBidiReactor<v1::ListenRequest, v1::ListenResponse> {
public:
    // The first read starts at once, so requests are queued from the moment the stream exists.
    explicit Stream(ScriptedListenServer* server) : server_(server) { StartRead(&request_); }

    // One write is in flight at a time; the response being written stays at the front of the deque
    // until OnWriteDone pops it, and push_back on a deque leaves references to existing elements
    // valid, so the pointer given to StartWrite stays good.
    void write(const v1::ListenResponse& response) {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        outgoing_.push_back(response);
        if (!writing_) {
            writing_ = true;
            StartWrite(&outgoing_.front());
        }
    }

    // While a write is in flight, Finish is deferred so queued responses go out first; OnWriteDone
    // calls it when the queue drains. Repeated calls after the first are ignored.
    void finish(const grpc::Status& status) {
        std::lock_guard lock(mutex_);
        if (finished_ || finishRequested_)
            return;
        finishRequested_ = true;
        finishStatus_ = status;
        if (!writing_) {
            finished_ = true;
            Finish(status);
        }
    }

    // A failed read means the client half-closed or the stream broke, so the stream is ended as
    // cancelled.
    void OnReadDone(bool ok) override {
        if (!ok) {
            finish(grpc::Status::CANCELLED);
            return;
        }
        {
            // The request is copied into the server's queue before request_ is cleared for the
            // next read.
            std::lock_guard lock(server_->mutex_);
            server_->requests_.push_back(request_);
            server_->changed_.notify_all();
        }
        request_.Clear();
        StartRead(&request_);
    }

    void OnWriteDone(bool ok) override {
        std::lock_guard lock(mutex_);
        outgoing_.pop_front();
        // After a failed write no further write starts, and any responses still queued are never
        // sent.
        if (ok && !outgoing_.empty()) {
            StartWrite(&outgoing_.front());
            return;
        }
        writing_ = false;
        if (finishRequested_ && !finished_) {
            finished_ = true;
            Finish(finishStatus_);
        }
    }

    void OnCancel() override { finish(grpc::Status::CANCELLED); }

    // OnDone is the reactor's last callback. newest_ is cleared only if it is still this stream,
    // so a newer stream stays reachable; the reactor was allocated with new in Listen and frees
    // itself here.
    void OnDone() override {
        {
            std::lock_guard lock(server_->mutex_);
            if (server_->newest_ == this) {
                server_->newest_ = nullptr;
                server_->newestEnded_ = true;
            }
            server_->changed_.notify_all();
        }
        delete this;
    }

private:
    ScriptedListenServer* server_;
    v1::ListenRequest request_;
    std::mutex mutex_;
    std::deque<v1::ListenResponse> outgoing_;
    bool writing_ = false;
    bool finishRequested_ = false;
    bool finished_ = false;
    grpc::Status finishStatus_;
};

class ScriptedListenServer::Service final
    : public v1::Firestore::WithCallbackMethod_Commit<v1::Firestore::WithCallbackMethod_GetDocument<
          v1::Firestore::WithCallbackMethod_Listen<v1::Firestore::Service>>> {
public:
    explicit Service(ScriptedListenServer* server) : server_(server) {}

    // The response is filled in before Finish, since gRPC sends it once the call finishes.
    grpc::ServerUnaryReactor* GetDocument(grpc::CallbackServerContext* context,
                                          const v1::GetDocumentRequest* request,
                                          v1::Document* response) override {
        auto* reactor = context->DefaultReactor();
        if (auto stored = server_->document(request->name())) {
            *response = std::move(*stored);
            reactor->Finish(grpc::Status::OK);
        } else {
            reactor->Finish({grpc::StatusCode::NOT_FOUND, "No document: " + request->name()});
        }
        return reactor;
    }

    grpc::ServerUnaryReactor* Commit(grpc::CallbackServerContext* context, const v1::CommitRequest* request,
                                     v1::CommitResponse* response) override {
        auto* reactor = context->DefaultReactor();
        // With no script queued, the default script applies the writes and answers normally.
        CommitScript script;
        {
            std::lock_guard lock(server_->mutex_);
            ++server_->commitsReceived_;
            if (!server_->commitScripts_.empty()) {
                script = std::move(server_->commitScripts_.front());
                server_->commitScripts_.pop_front();
            }
            // meanwhile documents are stored before the writes are applied, so the writes'
            // preconditions see them.
            for (const auto& document : script.meanwhile)
                server_->documents_[document.name()] = document;
        }
        // With apply false the outcome is ABORTED; a drop or a scripted failure below still
        // overrides it, and when apply is true the writes are already stored even if the client
        // never gets the answer.
        const grpc::Status outcome = script.apply ? server_->applyWrites(request->writes())
                                                  : grpc::Status(grpc::StatusCode::ABORTED, "Not applied");
        if (script.dropConnection) {
            server_->relay_->dropConnections();
            reactor->Finish(grpc::Status::CANCELLED);
        } else if (script.failure) {
            reactor->Finish(*script.failure);
        } else {
            // The commit time is a fresh reading of the clock, not the time stamped into the
            // stored documents, and every write result gets that same time.
            if (outcome.ok()) {
                *response->mutable_commit_time() = now();
                for (int i = 0; i < request->writes_size(); ++i)
                    *response->add_write_results()->mutable_update_time() = response->commit_time();
            }
            reactor->Finish(outcome);
        }
        return reactor;
    }

    grpc::ServerBidiReactor<v1::ListenRequest, v1::ListenResponse>*
    Listen(grpc::CallbackServerContext* context) override {
        // Replacing newest_ leaves older streams running, but send and finish no longer reach
        // them.
        auto* stream = new Stream(server_);
        std::lock_guard lock(server_->mutex_);
        server_->newest_ = stream;
        server_->newestEnded_ = false;
        ++server_->streamsOpened_;
        // Metadata is replaced for each new stream; the multimap keeps repeated keys, each copied
        // out of gRPC's string references.
        server_->metadata_.clear();
        for (const auto& [key, value] : context->client_metadata())
            server_->metadata_.emplace(std::string(key.data(), key.size()),
                                       std::string(value.data(), value.size()));
        server_->changed_.notify_all();
        return stream;
    }

private:
    ScriptedListenServer* server_;
};

// port_ is filled in by BuildAndStart with the port chosen for ":0".
ScriptedListenServer::ScriptedListenServer() : service_(std::make_unique<Service>(this)) {
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
    builder.RegisterService(service_.get());
    server_ = builder.BuildAndStart();
    // The relay is built only after the server's port is known, since it forwards to it.
    relay_ = std::make_unique<ConnectionRelay>(port_);
}

ScriptedListenServer::~ScriptedListenServer() {
    // Connections are cut first so the client's streams break, then the server gets two seconds
    // before pending calls are cancelled.
    relay_->dropConnections();
    server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    server_->Wait();
}

// Requests from every stream come out in arrival order; nullopt once the timeout passes with none
// queued.
std::optional<v1::ListenRequest> ScriptedListenServer::nextRequest(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !requests_.empty(); }))
        return std::nullopt;
    auto request = std::move(requests_.front());
    requests_.pop_front();
    return request;
}

// With no open stream the response is dropped. The server mutex is always taken before a stream's
// own mutex, never the reverse.
void ScriptedListenServer::send(const v1::ListenResponse& response) {
    std::lock_guard lock(mutex_);
    if (newest_)
        newest_->write(response);
}

void ScriptedListenServer::finish(const grpc::Status& status) {
    std::lock_guard lock(mutex_);
    if (newest_)
        newest_->finish(status);
}

int ScriptedListenServer::streamsOpened() {
    std::lock_guard lock(mutex_);
    return streamsOpened_;
}

// newestEnded_ is reset by each Listen, so this waits on the latest stream and returns true at
// once if it has already ended.
bool ScriptedListenServer::waitForStreamEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return newestEnded_; });
}

std::multimap<std::string, std::string> ScriptedListenServer::metadata() {
    std::lock_guard lock(mutex_);
    return metadata_;
}

void ScriptedListenServer::scriptCommit(CommitScript script) {
    std::lock_guard lock(mutex_);
    commitScripts_.push_back(std::move(script));
}

int ScriptedListenServer::commitsReceived() {
    std::lock_guard lock(mutex_);
    return commitsReceived_;
}

std::optional<v1::Document> ScriptedListenServer::document(const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(name);
    if (found == documents_.end())
        return std::nullopt;
    return found->second;
}

void ScriptedListenServer::putDocument(const v1::Document& document) {
    std::lock_guard lock(mutex_);
    documents_[document.name()] = document;
}

// Works on a copy and stores it only if every write succeeds, so a refused write leaves the store
// unchanged; all writes share one time.
grpc::Status ScriptedListenServer::applyWrites(const google::protobuf::RepeatedPtrField<v1::Write>& writes) {
    std::lock_guard lock(mutex_);
    auto store = documents_;
    const auto time = now();
    for (const auto& write : writes)
        if (auto status = apply(store, write, time); !status.ok())
            return status;
    documents_ = std::move(store);
    return grpc::Status::OK;
}

namespace script {

// The resume token is always set, empty when none is given.
v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, std::vector<int> targetIds,
                                std::string resumeToken) {
    v1::ListenResponse response;
    auto* change = response.mutable_target_change();
    change->set_target_change_type(type);
    for (int id : targetIds)
        change->add_target_ids(id);
    change->set_resume_token(resumeToken);
    return response;
}

v1::ListenResponse globalNoChange(std::int64_t readSeconds, std::string resumeToken) {
    auto response = targetChange(v1::TargetChange::NO_CHANGE, {}, std::move(resumeToken));
    response.mutable_target_change()->mutable_read_time()->set_seconds(readSeconds);
    return response;
}

// The document has a single integer field "score", and its update time is 1700000000 plus the
// score in seconds, e.g. score 5 gives 1700000005, so a higher score reads as a later update.
v1::ListenResponse documentChange(const std::string& name, std::int64_t score, std::vector<int> targetIds,
                                  std::vector<int> removedTargetIds) {
    v1::ListenResponse response;
    auto* change = response.mutable_document_change();
    change->mutable_document()->set_name(name);
    (*change->mutable_document()->mutable_fields())["score"].set_integer_value(score);
    change->mutable_document()->mutable_update_time()->set_seconds(1700000000 + score);
    for (int id : targetIds)
        change->add_target_ids(id);
    for (int id : removedTargetIds)
        change->add_removed_target_ids(id);
    return response;
}

v1::ListenResponse documentDelete(const std::string& name, std::vector<int> removedTargetIds) {
    v1::ListenResponse response;
    response.mutable_document_delete()->set_document(name);
    for (int id : removedTargetIds)
        response.mutable_document_delete()->add_removed_target_ids(id);
    return response;
}

v1::ListenResponse documentRemove(const std::string& name, std::vector<int> removedTargetIds) {
    v1::ListenResponse response;
    response.mutable_document_remove()->set_document(name);
    for (int id : removedTargetIds)
        response.mutable_document_remove()->add_removed_target_ids(id);
    return response;
}

// The count is the number of documents the client should hold for that target.
v1::ListenResponse existenceFilter(int targetId, int count) {
    v1::ListenResponse response;
    response.mutable_filter()->set_target_id(targetId);
    response.mutable_filter()->set_count(count);
    return response;
}

// The cause carries the given status code and message.
v1::ListenResponse removeWithCause(int targetId, int code, const std::string& message) {
    auto response = targetChange(v1::TargetChange::REMOVE, {targetId});
    response.mutable_target_change()->mutable_cause()->set_code(code);
    response.mutable_target_change()->mutable_cause()->set_message(message);
    return response;
}

} // namespace script
} // namespace velmor::test
