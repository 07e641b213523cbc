#pragma once

#include "tests/firestore/ConnectionRelay.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmor::test {

// How the server ends the next Commit. By default it applies the writes and answers.
struct CommitScript {
    // Stored first, as if another client's commit had come just before.
    std::vector<google::firestore::v1::Document> meanwhile;
    // Whether the commit's own writes are applied (when their preconditions hold).
    bool apply = true;
    // Ends the call with this status instead of the commit's own outcome.
    std::optional<grpc::Status> failure;
    // Cuts the client's connection instead of answering.
    bool dropConnection = false;
};

// An in-process stand-in for the hosted service on 127.0.0.1, reached through a relay
// that can cut the connection. Its Listen call records what the client sends and
// replays the responses a test scripts, so the paths the emulator never takes
// (incremental changes, deletes, removes, existence filters, stream failures) can be
// driven message by message. Commit and GetDocument work on a small store of documents
// (top-level fields only), and each Commit can be scripted to fail after or without
// applying its writes.
class ScriptedListenServer {
public:
    ScriptedListenServer();
    ~ScriptedListenServer();

    std::string endpoint() const { return "127.0.0.1:" + std::to_string(relay_->port()); }

    // The next request the client sent on any stream, in order.
    std::optional<google::firestore::v1::ListenRequest>
    nextRequest(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends on the newest stream.
    void send(const google::firestore::v1::ListenResponse& response);
    // Ends the newest stream with that status.
    void finish(const grpc::Status& status);

    int streamsOpened();
    // True once the newest stream has ended (closed by the client or by finish()).
    bool waitForStreamEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The metadata the newest stream came with.
    std::multimap<std::string, std::string> metadata();

    // Scripts for the coming commits, one each, in order; later commits are answered.
    void scriptCommit(CommitScript script);
    int commitsReceived();
    // A stored document by full name.
    std::optional<google::firestore::v1::Document> document(const std::string& name);
    void putDocument(const google::firestore::v1::Document& document);

    class Stream;

private:
    class Service;
    friend class Stream;

    // Applies the writes atomically to the store; the status of the first one refused.
    grpc::Status applyWrites(const google::protobuf::RepeatedPtrField<google::firestore::v1::Write>& writes);

    // Recursive: a stream's completion may come while a test call holds it.
    std::recursive_mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<google::firestore::v1::ListenRequest> requests_;
    Stream* newest_ = nullptr;
    bool newestEnded_ = false;
    int streamsOpened_ = 0;
    std::multimap<std::string, std::string> metadata_;
    std::deque<CommitScript> commitScripts_;
    int commitsReceived_ = 0;
    std::map<std::string, google::firestore::v1::Document> documents_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<grpc::Server> server_;
    int port_ = 0;
    std::unique_ptr<ConnectionRelay> relay_;
};

namespace script {

google::firestore::v1::ListenResponse targetChange(google::firestore::v1::TargetChange::TargetChangeType type,
                                                   std::vector<int> targetIds, std::string resumeToken = {});
// The consistent point: NO_CHANGE for no target in particular, with a read time.
google::firestore::v1::ListenResponse globalNoChange(std::int64_t readSeconds, std::string resumeToken = {});
google::firestore::v1::ListenResponse documentChange(const std::string& name, std::int64_t score,
                                                     std::vector<int> targetIds,
                                                     std::vector<int> removedTargetIds = {});
google::firestore::v1::ListenResponse documentDelete(const std::string& name,
                                                     std::vector<int> removedTargetIds);
google::firestore::v1::ListenResponse documentRemove(const std::string& name,
                                                     std::vector<int> removedTargetIds);
google::firestore::v1::ListenResponse existenceFilter(int targetId, int count);
google::firestore::v1::ListenResponse removeWithCause(int targetId, int code, const std::string& message);

} // namespace script
} // namespace velmor::test
