/*
 * Builds client settings for the test stack's emulator and turns the client's callback calls into
 * blocking ones: commit, get and run hand a starter to await, which spins a Qt event loop until
 * the callback delivers its result or the timeout fails the test. ids flattens a query snapshot
 * into its document ids, in order.
 */
#include "tests/platform/firestore/FirestoreTestSupport.h"

#include "platform/async/MainThread.h"
#include "tests/support/DevStack.h"

namespace velmor::test {

using namespace firestore;

ClientSettings emulatorSettings(const std::string& projectId, std::optional<std::string> token,
                                const std::string& endpoint) {
    ClientSettings settings;
    settings.projectId = projectId;
    // An empty endpoint falls back to the dev stack's Firestore host; a private emulator passes
    // its own.
    settings.endpoint = endpoint.empty() ? devstack::firestoreHost().toStdString() : endpoint;
    settings.useTls = false;
    // With no token (nullopt) no token source is set at all.
    if (token)
        settings.tokenSource = [token](TokenCallback callback) { callback(token); };
    // Callbacks are posted to the Qt main thread, where await's event loop can run them.
    settings.executor = [](std::function<void()> work) { postToMainThread(std::move(work)); };
    return settings;
}

std::string freshProject() {
    return devstack::freshProjectId().toLower().toStdString();
}

Result<void> commit(Client& client, std::vector<Write> writes) {
    // The writes are moved into the client only when await calls the starter, before this call
    // returns.
    return await<Result<void>>(
        [&](auto done) { client.commit(std::move(writes), [done](Result<void> r) { done(std::move(r)); }); });
}

Result<DocumentSnapshot> get(Client& client, const std::string& path) {
    return await<Result<DocumentSnapshot>>([&](auto done) {
        client.getDocument(path, [done](Result<DocumentSnapshot> r) { done(std::move(r)); });
    });
}

Result<QuerySnapshot> run(Client& client, const Query& query) {
    return await<Result<QuerySnapshot>>(
        [&](auto done) { client.runQuery(query, [done](Result<QuerySnapshot> r) { done(std::move(r)); }); });
}

std::vector<std::string> ids(const QuerySnapshot& snapshot) {
    std::vector<std::string> out;
    for (const auto& document : snapshot.documents)
        out.push_back(document.id);
    return out;
}

} // namespace velmor::test
