#pragma once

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

namespace velmor::test {

// An in-process stand-in for the hosted service's Listen call on 127.0.0.1: it records
// what the client sends and replays the responses a test scripts, so the paths the
// emulator never takes (incremental changes, deletes, removes, existence filters,
// stream failures) can be driven message by message.
class ScriptedListenServer {
public:
    ScriptedListenServer();
    ~ScriptedListenServer();

    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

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

    class Stream;

private:
    class Service;
    friend class Stream;

    // Recursive: a stream's completion may come while a test call holds it.
    std::recursive_mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<google::firestore::v1::ListenRequest> requests_;
    Stream* newest_ = nullptr;
    bool newestEnded_ = false;
    int streamsOpened_ = 0;
    std::multimap<std::string, std::string> metadata_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<grpc::Server> server_;
    int port_ = 0;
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
