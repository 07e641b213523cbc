#pragma once

#include "platform/firestore/ClientSettings.h"

#include <memory>

namespace velmor {

namespace auth {
class AuthClient;
}

// Gives the database client the signed-in user's ID tokens from the authentication client:
// a token for each call ("signed in, no token now" when a user is signed in whose token
// cannot be had, so that the call is not sent unauthenticated), and the news of a token the
// database refused, which is then renewed before it is used again. The database client may
// ask from its own threads; the authentication client is reached on the main thread.
void supplyDatabaseTokens(firestore::ClientSettings& settings, std::weak_ptr<auth::AuthClient> auth);

} // namespace velmor
