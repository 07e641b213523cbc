#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmor::firestore {

// Runs a piece of work on the application's chosen thread; every callback of the client
// goes through it (the app's executor posts to the Qt main thread).
using Executor = std::function<void(std::function<void()>)>;

// Hands the current bearer ID token to the callback, asynchronously and exactly once;
// std::nullopt means "no user": the call then carries no authorization header.
using TokenCallback = std::function<void(std::optional<std::string>)>;
using TokenSource = std::function<void(TokenCallback)>;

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
    // Required: where callbacks run.
    Executor executor;
    // Folder of the persistent local cache of listened queries; empty: no cache.
    std::string cacheDirectory;
};

} // namespace velmor::firestore
