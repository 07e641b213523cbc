#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace velmor::test {

// A TCP relay on 127.0.0.1 in front of a local server: every connection made to port()
// is passed on to the target port byte for byte, until dropConnections() cuts the
// connections open at that moment, as a failing network would. Later connections are
// relayed again.
class ConnectionRelay {
public:
    explicit ConnectionRelay(int targetPort);
    ~ConnectionRelay();
    ConnectionRelay(const ConnectionRelay&) = delete;
    ConnectionRelay& operator=(const ConnectionRelay&) = delete;

    int port() const { return port_; }
    void dropConnections();

private:
    void acceptConnections();
    void relay(int client, int server);

    int targetPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<int> open_; // both ends of every relayed connection
    std::vector<std::thread> relays_;
    std::thread acceptor_;
};

} // namespace velmor::test
