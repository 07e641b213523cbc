/*
 * Relays TCP connections from an ephemeral loopback port to a fixed target port, with one thread
 * accepting and one thread per connection copying bytes both ways. The accept thread connects each
 * client to the target and records both sockets in open_ under mutex_; each relay thread removes
 * and closes its pair once either side ends. dropConnections shuts down the recorded sockets,
 * which makes their relay threads' recv fail or return zero so they end. The destructor stops
 * accepting first, then drops and joins the relay threads.
 */
#include "tests/firestore/ConnectionRelay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velmor::test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 asks the kernel to choose a free port.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Loops because send may take fewer bytes than asked; MSG_NOSIGNAL keeps a write to a closed peer
// from raising SIGPIPE. Returns false on an error or a zero-byte send.
bool sendAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

} // namespace

ConnectionRelay::ConnectionRelay(int targetPort) : targetPort_(targetPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    auto address = loopback(0);
    socklen_t length = sizeof(address);
    // getsockname reads back the port the kernel chose for port 0.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("relay: no listening socket");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptConnections(); });
}

ConnectionRelay::~ConnectionRelay() {
    // stopping_ is set before the shutdown, so when accept fails the loop sees it and returns
    // instead of retrying.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR); // wakes the blocked accept
    acceptor_.join();
    ::close(listener_);
    // The acceptor has been joined, so no relay thread can be added while relays_ is walked.
    dropConnections();
    for (auto& relay : relays_)
        relay.join();
}

void ConnectionRelay::dropConnections() {
    std::lock_guard lock(mutex_);
    for (const int fd : open_)
        ::shutdown(fd, SHUT_RDWR);
}

void ConnectionRelay::acceptConnections() {
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            if (stopping_)
                return;
            continue;
        }
        // If the target cannot be reached, the client is closed at once and the relay keeps
        // accepting.
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        const auto target = loopback(targetPort_);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        // Both sockets and the thread are added under one lock, so dropConnections always sees a
        // connection's two ends together.
        std::lock_guard lock(mutex_);
        open_.push_back(client);
        open_.push_back(server);
        relays_.emplace_back([this, client, server] { relay(client, server); });
    }
}

void ConnectionRelay::relay(int client, int server) {
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[16384];
    bool open = true;
    // Blocks with no timeout; the loop ends only when poll fails or a side closes or fails.
    while (open && ::poll(ends, 2, -1) > 0) {
        for (int i = 0; i < 2 && open; ++i) {
            if (ends[i].revents == 0)
                continue;
            const ssize_t got = ::recv(ends[i].fd, buffer, sizeof(buffer), 0);
            // A recv of zero (orderly close) or an error ends the relay, as does a forward that
            // fails; hang-up and error events also reach recv and end it this way.
            open = got > 0 && sendAll(ends[1 - i].fd, buffer, got);
        }
    }
    std::lock_guard lock(mutex_);
    // The pair leaves open_ under the lock before it is closed, so dropConnections never shuts
    // down a descriptor number the system may already have reused.
    std::erase_if(open_, [&](int fd) { return fd == client || fd == server; });
    ::close(client);
    ::close(server);
}

} // namespace velmor::test
