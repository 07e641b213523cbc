#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace velmor::auth {

// The signed-in user as the services see it.
struct User {
    QString uid;
    bool isAnonymous = true;
    QString email; // empty when the provider gave none
    friend bool operator==(const User&, const User&) = default;
};

// What the database, callable and service code need of the authentication client: who
// is signed in, and a current ID token for the bearer header. The authentication client
// implements it; tests may supply users of the Authentication emulator directly.
class UserSession {
public:
    virtual ~UserSession() = default;
    virtual std::optional<User> currentUser() const = 0;
    // A valid ID token of the current user (refreshed when it is about to expire), or
    // nothing when no user is signed in or no token can be had: a refresh that fails hands
    // out the held token while it is within its lifetime and has not been refused.
    virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) = 0;
    // A service answered "unauthenticated" to a call that carried this token: the next
    // idToken renews it, whatever its expiry says (the user may be gone or disabled).
    virtual void tokenRejected(const QString& token) { (void)token; }
    // Whether the service still has the current user, asked before something new is written
    // for the user: an ID token stays valid for its hour after the account was deleted or
    // disabled elsewhere, and the services take it. False only for the service's answer that
    // the account is gone (the user is signed out then) or for no user at all; a service out
    // of reach answers true, so the write goes on with the session held. A session that
    // cannot ask answers true.
    virtual QCoro::Task<bool> confirmAccount() { co_return true; }
};

} // namespace velmor::auth
