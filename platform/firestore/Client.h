#pragma once

#include "platform/firestore/ClientSettings.h"
#include "platform/firestore/Document.h"
#include "platform/firestore/ListenerRegistration.h"
#include "platform/firestore/Query.h"
#include "platform/firestore/Result.h"
#include "platform/firestore/Write.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmor::firestore {

// The document database client: one channel to the service, one-shot reads, commits and
// snapshot listeners. Every callback runs exactly once (listeners: once per snapshot)
// through the settings' executor, never inside the calling function. Create and destroy
// it on the executor's thread; after destruction no callback runs any more. The
// operations themselves may be called from any thread.
class Client {
public:
    explicit Client(ClientSettings settings);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const ClientSettings& settings() const;

    // Reads one document ("events/ABC123"). A missing document is a snapshot with
    // exists == false, not an error.
    void getDocument(std::string path, std::function<void(Result<DocumentSnapshot>)> callback);

    // Reads the query's documents once, in the query's order.
    void runQuery(Query query, std::function<void(Result<QuerySnapshot>)> callback);

    // Applies the writes atomically; ok once the server has committed them.
    void commit(std::vector<Write> writes, std::function<void(Result<void>)> callback);

    // Listens to the query: the callback gets the whole, ordered, limited result each time
    // it changes (first the cached one, fromCache == true, when the local cache holds the
    // query). Network failures are retried silently; a final error (e.g. permission
    // denied) is delivered once and ends the listener.
    [[nodiscard]] ListenerRegistration
    addSnapshotListener(Query query, std::function<void(Result<QuerySnapshot>)> callback);

    // Whether the listeners' connection is offline: true from the moment it is lost (a stream
    // dropped, silent while a result waits, or on a connection that no longer carries bytes)
    // while its reconnect is pending, until a new stream has brought a current result to a
    // consistent point; a server that answers and then breaks again leaves it true. The
    // callback hears the current state first, then every change; the listeners meanwhile
    // keep what they last received.
    [[nodiscard]] ListenerRegistration addConnectivityListener(std::function<void(bool offline)> callback);

    class Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace velmor::firestore
