#pragma once

#include "platform/firestore/Document.h"
#include "platform/firestore/Query.h"
#include "platform/firestore/Result.h"

#include <functional>
#include <memory>

namespace velmor::firestore::detail {

class Connection;
class WatchCore;

// The client's snapshot listeners: one shared Listen stream carrying a target per
// listener, run by a worker thread of its own.
class Watch {
public:
    explicit Watch(std::shared_ptr<Connection> connection);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Adds a target for the query; the returned function removes it.
    std::function<void()> listen(Query query, std::function<void(Result<QuerySnapshot>)> callback);
    // Hears whether the stream is offline (lost, its reconnect pending): once at once, then
    // at every change. The returned function removes the listener.
    std::function<void()> listenConnectivity(std::function<void(bool offline)> callback);

private:
    std::shared_ptr<WatchCore> core_;
};

} // namespace velmor::firestore::detail
