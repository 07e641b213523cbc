#pragma once

#include "tests/platform/firestore/FirestoreTestSupport.h"
#include "tests/platform/firestore/SnapshotRecorder.h"
#include "tests/platform/firestore/fixtures/ScriptedListenServer.h"

#include <gtest/gtest.h>

namespace velmor::test::script {

// What the suites over the scripted listen server share: the server, the query listened to,
// and the steps of a conversation with the client.
class ScriptedListenFixture : public ::testing::Test {
protected:
    static constexpr const char* root = "projects/demo-scripted/databases/(default)/documents/";

    static std::string doc(const std::string& id) { return root + std::string("events/E/requests/") + id; }

    ScriptedListenServer server;
    const firestore::Query requests = firestore::Query("events/E/requests").orderBy("score", true);

    // Waits for the client's next request, which must add a target; returns its id.
    int expectAdd(const std::string& resumeToken = {},
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto request = server.nextRequest(timeout);
        if (!request || !request->has_add_target()) {
            ADD_FAILURE() << "expected an added target";
            return -1;
        }
        EXPECT_EQ(request->database(), "projects/demo-scripted/databases/(default)");
        EXPECT_EQ(request->add_target().resume_token(), resumeToken);
        return request->add_target().target_id();
    }
    // Opens the target with the given documents and brings it to a consistent point.
    void openWith(int target, std::vector<std::pair<std::string, int>> documents, std::string token = "r1") {
        namespace v1 = google::firestore::v1;
        server.send(targetChange(v1::TargetChange::ADD, {target}));
        for (const auto& [id, score] : documents)
            server.send(documentChange(doc(id), score, {target}));
        server.send(targetChange(v1::TargetChange::CURRENT, {target}, token));
        server.send(globalNoChange(100));
    }
    // Waits for the listener's count-th array and returns its ids.
    static std::vector<std::string> nextArray(SnapshotRecorder& recorder, std::size_t count) {
        if (!waitUntil([&] { return recorder.received.size() >= count; }) || !recorder.received[count - 1])
            return {"<none>"};
        return ids(*recorder.received[count - 1]);
    }
};

} // namespace velmor::test::script
