#pragma once

#include <QMetaType>
#include <QString>

namespace velmor::auth {

// An Apple credential of the authentication service: the identity token Apple issued and
// the raw nonce whose SHA-256 that token carries. Never logged.
struct AppleCredential {
    QString idToken;
    QString rawNonce;
    bool isValid() const { return !idToken.isEmpty(); }
    friend bool operator==(const AppleCredential&, const AppleCredential&) = default;
};

} // namespace velmor::auth

Q_DECLARE_METATYPE(velmor::auth::AppleCredential)
