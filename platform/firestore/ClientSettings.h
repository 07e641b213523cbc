#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velmor::firestore {

// Runs a piece of work on the application's chosen thread; every callback of the client
// goes through it (the app's executor posts to the Qt main thread).
using Executor = std::function<void(std::function<void()>)>;

// Hands the current bearer ID token to the callback, asynchronously and exactly once;
// std::nullopt means "no user": the call then carries no authorization header. An empty
// token means a user is signed in whose token cannot be had now: the call is not sent, and
// fails with UNAUTHENTICATED (see noTokenError).
using TokenCallback = std::function<void(std::optional<std::string>)>;
using TokenSource = std::function<void(TokenCallback)>;
// Told of a token the service refused (a call ended UNAUTHENTICATED), so that the token
// source renews it before handing it out again. May be called on any thread.
using TokenRejected = std::function<void(const std::string& token)>;

// How long a listen stream may stay silent while one of its targets waits for its result (it
// is not current yet, or holds changes no consistent point has raised) before it is taken for
// stuck and reopened. A working server answers a new target within a
// second or two and keeps sending while it builds the result; every response restarts the
// clock, so a slow network that still delivers is not cut off, while a stream that lost its
// answer (a server that dropped the target without a word) no longer leaves the listener
// waiting for good.
inline constexpr std::chrono::milliseconds defaultListenSilenceLimit{10'000};

// How long a listen stream whose targets are all answered may hear nothing before the client
// makes sure that its connection still carries bytes. A consistent result is otherwise
// trusted for as long as the stream is quiet, and a connection that stopped carrying bytes
// (a stalled Wi-Fi, a router dropping packets, a captive portal) would show a stale queue as
// live until the transport's keep-alive ping, every five minutes: it cannot be sent more
// often, as the service and its emulator answer a faster ping with a GOAWAY
// ("too_many_pings") that drops every call of the connection. So the check is one small
// call on the same connection (a read of one document that does not exist), made only after
// this much silence and at most once per this much: a stale queue is shown for at most this
// plus defaultListenCheckDeadline, and a quiet event costs at most 120 calls an hour,
// nothing while the stream speaks.
inline constexpr std::chrono::milliseconds defaultListenIdleCheckAfter{30'000};

// How long the connection check may wait for the server's answer (any answer, a refusal
// too) before the connection is taken for lost: offline shown, a new connection made, every
// target listened to again with its resume token. A working server answers within a second
// or two, also over a slow venue network; the margin is the transport's own keep-alive
// timeout and the silence limit's.
inline constexpr std::chrono::milliseconds defaultListenCheckDeadline{10'000};

// How long a listen stream must stay up past its first consistent point before the
// connection counts as back: only then is offline cleared and the reconnect backoff started
// again from its beginning. A server (or a balancer in front of it) that answers each new
// stream and then breaks it does so within a second or two of the answer, and a flapping
// network within its period; taking such a stream for back would reset the backoff at every
// break, hammering the server at the rate of the breaks, and blink the offline badge. The
// list the stream brings is shown at once all the same; only the verdict on the connection
// waits.
inline constexpr std::chrono::milliseconds defaultListenHealthyAfter{5'000};

// Where and how the client talks to the database.
struct ClientSettings {
    std::string projectId;
    // "(default)" with the parentheses: "default" names another, empty database.
    std::string databaseId = "(default)";
    // "host:port" of the service or of the emulator.
    std::string endpoint = "firestore.googleapis.com:443";
    // TLS for the hosted service, plaintext for the emulator.
    bool useTls = true;
    // Empty: every call goes without authorization.
    TokenSource tokenSource;
    // Empty: nobody is told.
    TokenRejected tokenRejected;
    // Required: where callbacks run.
    Executor executor;
    // Folder of the persistent local cache of listened queries; empty: no cache.
    std::string cacheDirectory;
    // See defaultListenSilenceLimit.
    std::chrono::milliseconds listenSilenceLimit = defaultListenSilenceLimit;
    // See defaultListenIdleCheckAfter and defaultListenCheckDeadline.
    std::chrono::milliseconds listenIdleCheckAfter = defaultListenIdleCheckAfter;
    std::chrono::milliseconds listenCheckDeadline = defaultListenCheckDeadline;
    // See defaultListenHealthyAfter.
    std::chrono::milliseconds listenHealthyAfter = defaultListenHealthyAfter;
};

} // namespace velmor::firestore
