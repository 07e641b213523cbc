/*
 * Bridges the database client's token requests and refusal reports to the authentication client.
 * Each is posted to the main thread, and the client is held only weakly, so a request that arrives
 * after it is gone gets no token.
 */
#include "appstate/DatabaseTokens.h"

#include "platform/async/MainThread.h"
#include "platform/auth/AuthClient.h"

#include <qcoro/qcorotask.h>

namespace velmor {

namespace {

// Answers with the token; with an empty string when a user was signed in but no token came; or
// with nothing when there is no user or no client.
QCoro::Task<void> deliverIdToken(std::weak_ptr<auth::AuthClient> weakAuth,
                                 firestore::TokenCallback callback) {
    std::optional<std::string> token;
    if (const auto auth = weakAuth.lock()) {
        // Asked before the refresh: a user it signs out still had a call that needed a token.
        const bool signedIn = auth->currentUser().has_value();
        const std::optional<QString> idToken = co_await auth->idToken(false);
        if (idToken && !idToken->isEmpty())
            token = idToken->toStdString();
        else if (signedIn)
            token = std::string();
    }
    callback(std::move(token));
}

} // namespace

void supplyDatabaseTokens(firestore::ClientSettings& settings, std::weak_ptr<auth::AuthClient> auth) {
    settings.tokenSource = [auth](firestore::TokenCallback callback) {
        postToMainThread([auth, callback = std::move(callback)] { deliverIdToken(auth, callback); });
    };
    settings.tokenRejected = [auth](const std::string& token) {
        postToMainThread([auth, token = QString::fromStdString(token)] {
            if (const auto client = auth.lock())
                client->tokenRejected(token);
        });
    };
}

} // namespace velmor
